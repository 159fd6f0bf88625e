#include "perkeysensitivities.h"

#include <QDebug>
#include <QSlider>
#include <QTimer>

#include <climits>

namespace {
constexpr int noValue = INT_MIN;
// A keyboard, wheel or page gesture is over when the slider has rested this long.
constexpr int gestureRestMs = 250;
} // namespace

PerKeySensitivities::PerKeySensitivities(QWidget *parent)
    : QWidget(parent), ui(new Ui_PerKeySensitivities), kept(keyCount, noValue), shown(keyCount, 64),
      edited(keyCount, false)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(932, 250);
    ui->setupUi(this);

    gestureTimer = new QTimer(this);
    gestureTimer->setSingleShot(true);
    gestureTimer->setInterval(gestureRestMs);
    bool wired = bool(connect(gestureTimer, SIGNAL(timeout()), this, SLOT(slotGestureEnded())));
    for (int key = 1; key <= keyCount; ++key) {
        QSlider *s = slider(key);
        wired &= bool(connect(s, SIGNAL(actionTriggered(int)), this, SLOT(slotSliderAction(int))));
        wired &= bool(connect(s, SIGNAL(sliderReleased()), this, SLOT(slotSliderReleased())));
        shown[key - 1] = s->value();
    }
    if (!wired)
        qWarning() << "Per Key Sensitivities: a slider is not wired";
    slotEnable(false); // until the device's values arrive
}

PerKeySensitivities::~PerKeySensitivities()
{
    delete ui;
}

QString PerKeySensitivities::sliderName(int key)
{
    return key <= 9 ? QStringLiteral("slider_0%1").arg(key) : QStringLiteral("slider_%1").arg(key);
}

QSlider *PerKeySensitivities::slider(int key) const
{
    if (key < 1 || key > keyCount)
        return nullptr;
    return findChild<QSlider *>(sliderName(key));
}

int PerKeySensitivities::keyOf(QObject *object) const
{
    for (int key = 1; key <= keyCount; ++key)
        if (object && object == slider(key))
            return key;
    return 0;
}

void PerKeySensitivities::showReceived(int key, int value)
{
    QSlider *s = slider(key);
    if (!s || edited.at(key - 1) || s->isSliderDown())
        return;
    const bool outside = value < s->minimum() || value > s->maximum();
    if (outside)
        qInfo().noquote() << "Per Key Sensitivities: key" << key << "holds" << value << "- shown as"
                          << qBound(s->minimum(), value, s->maximum()) << "and kept";
    kept[key - 1] = outside ? value : noValue;
    s->setValue(value);
    shown[key - 1] = s->value();
}

int PerKeySensitivities::valueForDevice(int key) const
{
    QSlider *s = slider(key);
    if (!s)
        return 0;
    // A slider still where the received value put it carries that value.
    const bool untouched = kept.at(key - 1) != noValue && s->value() == shown.at(key - 1);
    return untouched ? kept.at(key - 1) : s->value();
}

void PerKeySensitivities::forgetEdits()
{
    edited.fill(false);
}

bool PerKeySensitivities::sendPending() const
{
    for (int key = 1; key <= keyCount; ++key)
        if (slider(key)->isSliderDown())
            return true;
    return gestureTimer->isActive();
}

void PerKeySensitivities::setAll(int value)
{
    kept.fill(noValue);
    edited.fill(true);
    for (int key = 1; key <= keyCount; ++key) {
        slider(key)->setValue(value);
        shown[key - 1] = slider(key)->value();
    }
}

bool PerKeySensitivities::takeEdits()
{
    bool any = false;
    for (int key = 1; key <= keyCount; ++key) {
        const int value = slider(key)->value();
        if (value == shown.at(key - 1))
            continue;
        shown[key - 1] = value;
        kept[key - 1] = noValue;
        any = true;
    }
    return any;
}

void PerKeySensitivities::slotSliderAction(int action)
{
    const int key = keyOf(sender());
    if (!key || action == QAbstractSlider::SliderNoAction)
        return;
    // A moved slider keeps its value over replies; a drag is taken on release, every other
    // gesture once it rests.
    edited[key - 1] = true;
    if (!slider(key)->isSliderDown())
        gestureTimer->start();
}

void PerKeySensitivities::slotSliderReleased()
{
    // A press and release that left the value as it was is no edit.
    if (takeEdits())
        emit signalSendToBoard();
}

void PerKeySensitivities::slotGestureEnded()
{
    if (takeEdits())
        emit signalSendToBoard();
}

void PerKeySensitivities::slotEnable(bool state)
{
    // The overlay keeps the mouse off the keys and the disabled keyboard keeps the keys' focus.
    ui->keyboard->setEnabled(state);
    ui->masterFrame->setVisible(!state);
    if (!state) {
        gestureTimer->stop();
        ui->masterFrame->raise();
    }
}

void PerKeySensitivities::setUnavailableText(const QString &text)
{
    ui->masterFrame->setText(text);
}
