#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the name under which the edit buffer becomes a new library preset.
class PresetNameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PresetNameDialog(QWidget *parent);

    QLineEdit *nameEdit = nullptr;

signals:
    void signalSaveNewPreset(QString presetName);

public slots:
    void slotSave();
    void slotCancel();
};

// Text of a style sheet in the resources; empty when it is missing.
QString presetDialogStyleSheet(const QString &path);

// Where a dialog of this size sits centred on the parent's frame.
QPoint centredOn(const QWidget *parent, const QSize &size);
