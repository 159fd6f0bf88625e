#pragma once

#include <QDialog>

class QCheckBox;
class PresetManager;

// Offers to send the preset just saved into one of the device's four slots.
class SendPresetsDialog : public QDialog
{
    Q_OBJECT
public:
    SendPresetsDialog(QWidget *parent, QString presetName, PresetManager *presetManager);

    QCheckBox *doNotShowCheckBox = nullptr;
    QString buttonStyleSheet;
    PresetManager *presetManager = nullptr;

public slots:
    void slotSendPresets();
    void slotCancel();
    void slotDoNotShow();
};
