#pragma once

#include "ui_cvtrimsinterface.h"

#include <QSet>
#include <QWidget>

class QTimer;

// The "CV Trims" window: trim and offset of each of the three CV pitch schemes. The main
// window writes the six fields and has them shown when the device's settings arrive, and
// reads them whenever it sends; a user's change asks for a send 250 ms after the last one.
class CvTrimsInterface : public QWidget
{
    Q_OBJECT
public:
    explicit CvTrimsInterface(QWidget *parent = nullptr);

    // Until the device's values arrive the fields hold what the boxes start with.
    double voTrim = 1.0;
    int voOffset = 0;
    double oneTwoVoTrim = 1.0;
    int oneTwoVoOffset = 0;
    double hzVoltTrim = 1.0;
    int hzVoltOffset = 0;
    QTimer *sendDelayTimer = nullptr;
    Ui_CvTrimsViewerForm form;

    // A trim as the device takes it: hundredths, truncated toward zero (0.999 gives 99).
    static int trimToDevice(double trim);
    // What the overlay says while the window cannot be used.
    void setUnavailableText(const QString &text);
    // Fields the user changed ("voTrim", ...) keep their values over received ones, until the
    // main window knows no reply can be older than the change.
    bool fieldEdited(const QString &field) const { return edited.contains(field); }
    void forgetEdits();
    // A change still waiting for its send delay.
    bool sendPending() const;

signals:
    void signalSendToBoard();

public slots:
    void slotSetVars();
    void slotShowTrims();
    void slotShowOffsets();
    void slotTimeout();
    void slotEnable(bool state);

private:
    QSet<QString> edited;
};
