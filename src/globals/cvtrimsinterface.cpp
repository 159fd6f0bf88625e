/*
 * Edits six CV trim and offset values. A box change lands in its public field through slotSetVars,
 * records the field's name as edited and restarts a 250 ms delay. When the delay expires,
 * slotTimeout emits signalSendToBoard once. slotShowTrims and slotShowOffsets push the fields back
 * into the boxes without raising change signals, and they skip any field still marked edited until
 * forgetEdits clears the marks. slotEnable switches between the usable boxes and an overlay, and
 * disabling drops a pending send.
 */
#include "cvtrimsinterface.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {
constexpr int sendDelayMs = 250;

// A box shows a value out of its range at the range's end; the field keeps what was sent.
template <typename Box, typename Value>
void showKept(Box *box, Value value)
{
    // Without the blocker, setValue would emit valueChanged into slotSetVars, which would mark the
    // field edited and start a send for a value that came from the device.
    const QSignalBlocker quiet(box);
    // QSpinBox::setValue clamps to the box's range, so the box can show a different number than
    // the field; the message records both numbers.
    if (value < box->minimum() || value > box->maximum())
        qInfo().noquote() << "CV Trims:" << box->objectName() << value << "is out of range; shown as"
                          << qBound(box->minimum(), Value(value), box->maximum());
    box->setValue(value);
}
} // namespace

CvTrimsInterface::CvTrimsInterface(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(160, 350);
    setWindowTitle(QStringLiteral("CV Trims"));

    auto *formWidget = new QWidget(this);
    formWidget->setGeometry(0, 0, 160, 350);
    form.setupUi(formWidget);

    // Each old-style connect yields a connection that converts to false when a signal or slot name
    // does not match, so any broken link turns wired false.
    bool wired = true;
    for (QSpinBox *box : {form.voOffset, form.hzVoltOffset, form.oneTwoVoOffset})
        wired &= bool(connect(box, SIGNAL(valueChanged(int)), this, SLOT(slotSetVars())));
    for (QDoubleSpinBox *box : {form.voTrim, form.hzVoltTrim, form.oneTwoVoTrim})
        wired &= bool(connect(box, SIGNAL(valueChanged(double)), this, SLOT(slotSetVars())));

    sendDelayTimer = new QTimer(this);
    wired &= bool(connect(sendDelayTimer, SIGNAL(timeout()), this, SLOT(slotTimeout())));
    if (!wired)
        qWarning() << "CV Trims: a box or the send delay is not wired";
    slotEnable(false); // until the device's values arrive
}

int CvTrimsInterface::trimToDevice(double trim)
{
    // A tiny nudge keeps 0.94 (93.99999...) at 94 while 0.999 stays 99.
    const double hundredths = trim * 100.0;
    // Negative trims nudge away from zero too, so -0.94 gives -94 rather than -93.
    return int(std::trunc(hundredths + (hundredths < 0 ? -1e-6 : 1e-6)));
}

void CvTrimsInterface::slotSetVars()
{
    // Stop then start restarts the delay, so a burst of changes sends once, 250 ms after the last
    // one.
    sendDelayTimer->stop();
    const QString name = sender() ? sender()->objectName() : QString();
    qDebug() << "object name" << name;
    QString field;
    // contains is case-sensitive, so "voTrim" does not match "oneTwoVoTrim" (capital V), and the
    // branches cannot capture each other's boxes.
    if (name.contains(QLatin1String("voTrim"))) {
        voTrim = form.voTrim->value();
        field = QStringLiteral("voTrim");
    } else if (name.contains(QLatin1String("voOffset"))) {
        voOffset = form.voOffset->value();
        field = QStringLiteral("voOffset");
    } else if (name.contains(QLatin1String("oneTwoVoTrim"))) {
        oneTwoVoTrim = form.oneTwoVoTrim->value();
        field = QStringLiteral("oneTwoVoTrim");
    } else if (name.contains(QLatin1String("oneTwoVoOffset"))) {
        oneTwoVoOffset = form.oneTwoVoOffset->value();
        field = QStringLiteral("oneTwoVoOffset");
    } else if (name.contains(QLatin1String("hzVoltTrim"))) {
        hzVoltTrim = form.hzVoltTrim->value();
        field = QStringLiteral("hzVoltTrim");
    } else if (name.contains(QLatin1String("hzVoltOffset"))) {
        hzVoltOffset = form.hzVoltOffset->value();
        field = QStringLiteral("hzVoltOffset");
    }
    // An unrecognized or missing sender marks nothing as edited, but the delay below still
    // restarts.
    if (!field.isEmpty())
        edited.insert(field);
    sendDelayTimer->start(sendDelayMs);
}

void CvTrimsInterface::slotTimeout()
{
    // The timer repeats by default; stopping it here makes each burst of changes send only once.
    sendDelayTimer->stop();
    emit signalSendToBoard();
}

// A box the user changed already shows its field; setting it again would disturb typing.
void CvTrimsInterface::slotShowTrims()
{
    // Each pair copies the field's value at this call.
    for (auto shown : {std::make_pair(form.voTrim, voTrim), std::make_pair(form.oneTwoVoTrim, oneTwoVoTrim),
                       std::make_pair(form.hzVoltTrim, hzVoltTrim)})
        if (!fieldEdited(shown.first->objectName()))
            showKept(shown.first, shown.second);
}

void CvTrimsInterface::slotShowOffsets()
{
    for (auto shown : {std::make_pair(form.voOffset, voOffset), std::make_pair(form.oneTwoVoOffset, oneTwoVoOffset),
                       std::make_pair(form.hzVoltOffset, hzVoltOffset)})
        if (!fieldEdited(shown.first->objectName()))
            showKept(shown.first, shown.second);
}

void CvTrimsInterface::forgetEdits()
{
    edited.clear();
}

bool CvTrimsInterface::sendPending() const
{
    return sendDelayTimer->isActive();
}

void CvTrimsInterface::slotEnable(bool state)
{
    // The overlay keeps the mouse off the boxes and the disabled panel keeps their focus.
    form.Library_Frame->setEnabled(state);
    // The overlay is visible exactly when the panel is disabled.
    form.masterFrame->setVisible(!state);
    if (!state) {
        // A change waiting to be sent goes with the device it was made for, as a slider's does.
        sendDelayTimer->stop();
        // Raising puts the overlay above the sibling frame so it covers the boxes.
        form.masterFrame->raise();
    }
}

void CvTrimsInterface::setUnavailableText(const QString &text)
{
    form.masterFrame->setText(text);
}
