#pragma once

#include "ui_perkeysensitivities.h"

#include <QVector>
#include <QWidget>

class QSlider;
class QTimer;

// The "Per Key Sensitivities" window: one slider per key of the device, laid out as its
// keyboard. The main window sets the sliders from the device; a slider the user moved asks for
// a send on release, and one moved by keyboard, wheel or a click beside the handle once the
// gesture has rested. A gesture that leaves every slider where it was asks for nothing.
class PerKeySensitivities : public QWidget
{
    Q_OBJECT
public:
    static constexpr int keyCount = 25;

    explicit PerKeySensitivities(QWidget *parent = nullptr);
    ~PerKeySensitivities() override;

    Ui_PerKeySensitivities *ui;
    QTimer *gestureTimer = nullptr;

    static QString sliderName(int key); // "slider_01" to "slider_25"
    QSlider *slider(int key) const;     // key 1 to 25

    // Shows a received value; one out of the slider's range shows at its end and is kept
    // as received for sending until the user moves that slider. A slider the user has moved
    // since the edits were last forgotten, or holds, keeps what it shows.
    void showReceived(int key, int value);
    // The user's moves the sliders keep over received values, until the main window knows
    // no reply can be older than them.
    void forgetEdits();
    // A move not sent yet: a gesture that has not rested, or a slider still held.
    bool sendPending() const;
    // What the device is to get for the key: the kept value, or the slider's.
    int valueForDevice(int key) const;
    // Every slider at `value`, as the user's own change.
    void setAll(int value);
    void setUnavailableText(const QString &text);

signals:
    void signalSendToBoard();

public slots:
    void slotEnable(bool state);
    void slotSliderAction(int action);
    void slotSliderReleased();
    void slotGestureEnded();

private:
    int keyOf(QObject *object) const;
    // Takes every slider the user moved off the value it showed as an edit; true if one was.
    bool takeEdits();
    QVector<int> kept;    // per key: the received value not shown as it is, or noValue
    QVector<int> shown;   // per key: the value shown when received or last taken as an edit
    QVector<bool> edited; // per key: moved by the user
};
