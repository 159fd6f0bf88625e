// Globals: the device's global settings, read into their three windows and sent back whole.
#include "mainwindow.h"

#include "cvtrimsinterface.h"
#include "mididevicemanager.h"
#include "perkeysensitivities.h"
#include "sysexencdecode.h"
#include "tableinterface.h"

#include <QDebug>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace {

// Asks the device for its global settings: the header, one packed group with the command
// 00 02 50 01 and its CRC, F7. It has no data line.
const uchar globalsRequestMessage[17] = {0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19, 0x00, 0x01, 0x00,
                                         0x02, 0x50, 0x01, 0x74, 0x3E, 0x00, 0x10, 0xF7};

const QString receivingText = QStringLiteral("Receiving Data...");
const QString noReplyText = QStringLiteral("No reply from the device");
const QString notConnectedText = QStringLiteral("Velkora Not Connected");

constexpr int globalsReplyTimeoutMs = 3000;

} // namespace

void MainWindow::createGlobalsWindows()
{
    perKeyWindow = new PerKeySensitivities(this);
    uiPerKey = perKeyWindow->ui;
    perKeyWindow->setStyleSheet(QStringLiteral("QLabel {color: rgb(50,50,50); border-radius: 1px;}"));
    tableInterface = new TableInterface(nullptr);
    cvTrimsInterface = new CvTrimsInterface(nullptr);

    globalsReplyTimer = new QTimer(this);
    globalsReplyTimer->setSingleShot(true);
    globalsReplyTimer->setInterval(globalsReplyTimeoutMs);
}

// The curve-table and CV-trims windows are top-level windows without a parent.
void MainWindow::destroyGlobalsWindows()
{
    delete tableInterface;
    tableInterface = nullptr;
    delete cvTrimsInterface;
    cvTrimsInterface = nullptr;
}

void MainWindow::wireGlobals()
{
    // They are global settings, not preset parameters.
    for (int which = 0; which < 2; ++which) {
        QSpinBox *box = keyBrightnessBox(which);
        keyBrightnessHeld[which] = box ? box->value() : 0;
        wire(box, SIGNAL(editingFinished()), this, SLOT(slotKeyBrightnessEdited()));
    }
    wire(sysExCodec, SIGNAL(signalRestoreGlobals()), this, SLOT(slotEncodeGlobals()));
    wire(perKeyWindow->findChild<QPushButton *>(QStringLiteral("ResetPerKeySensitivities")), SIGNAL(clicked()), this,
         SLOT(slotResetPerKeySensitivities()));
    // A released slider reaches it through the window, which knows whether it was moved.
    wire(perKeyWindow, SIGNAL(signalSendToBoard()), this, SLOT(slotEncodeGlobals()));
    wire(tableInterface, SIGNAL(signalSendUserTables()), this, SLOT(slotEncodeGlobals()));
    wire(cvTrimsInterface, SIGNAL(signalSendToBoard()), this, SLOT(slotEncodeGlobals()));
    wire(deviceManager, SIGNAL(signalConnected(bool)), this, SLOT(slotGlobalsLinkChanged(bool)));
    wire(globalsReplyTimer, SIGNAL(timeout()), this, SLOT(slotGlobalsReplyTimeout()));
}

void MainWindow::slotOpenPerKeySensitivitiesWindow()
{
    slotDisableGlobalsWindows();
    perKeyWindow->show();
    perKeyWindow->raise();
    slotSendGlobalsRequest();
}

void MainWindow::slotOpenCvTrimsInterface()
{
    slotDisableGlobalsWindows();
    cvTrimsInterface->show();
    cvTrimsInterface->raise();
    slotSendGlobalsRequest();
}

void MainWindow::slotOpenTableInterface()
{
    qDebug() << "slotOpenTableInterface called";
    slotDisableGlobalsWindows();
    qDebug() << "show";
    tableInterface->show();
    tableInterface->raise();
    qDebug() << "request globals";
    slotSendGlobalsRequest();
}

void MainWindow::slotSendGlobalsRequest()
{
    qDebug() << "slotSendGlobalsRequest called";
    uchar request[sizeof globalsRequestMessage];
    std::copy(std::begin(globalsRequestMessage), std::end(globalsRequestMessage), request);
    deviceManager->slotSendSysEx(request, int(sizeof request));
    // The firmware update's back-up waits for its reply on its own timer.
    if (deviceManager->fwUpdateRequested)
        return;
    if (!globalsReceivedForLink)
        setGlobalsUnavailable(receivingText);
    ++globalsRequestsOut;
    globalsReplyTimer->start();
}

void MainWindow::slotDisableGlobalsWindows()
{
    qDebug() << "slotDisableGlobalsWindows called";
    // Windows that hold this link's values stay usable while a new request is out.
    if (globalsReceivedForLink)
        return;
    perKeyWindow->slotEnable(false);
    qDebug() << "table disable";
    tableInterface->slotEnable(false);
    qDebug() << "cvtrims disable";
    cvTrimsInterface->slotEnable(false);
}

void MainWindow::slotEnableGlobalsWindows()
{
    qDebug() << "slotEnableGlobalsWindows called";
    // The reply's sections follow within this call; what comes after them waits for its end.
    QTimer::singleShot(0, this, SLOT(slotGlobalsReplyDone()));
    if (globalsRequestsOut == 0) {
        // Its request was given up at the time-out (or never made): it changes nothing.
        qInfo() << "Globals: a reply no request waits for any more is dropped";
        globalsReplyDropped = true;
        if (globalsRepliesLate > 0)
            --globalsRepliesLate;
        return;
    }
    // Replies come in the order of their requests.
    if (--globalsRequestsOut > 0)
        globalsReplyTimer->start();
    else
        globalsReplyTimer->stop();
    globalsReceivedForLink = true;
    uiPerKey->masterFrame->hide();
    perKeyWindow->slotEnable(true);
    tableInterface->slotEnable(true);
    cvTrimsInterface->slotEnable(true);
}

void MainWindow::slotGlobalsReplyDone()
{
    globalsReplyDropped = false;
    // Once no reply older than the user's edits can come, the next replies show the device's
    // values again wherever they differ.
    if (globalsRequestsOut == 0 && globalsRepliesLate == 0 && !globalsEditsUnsent())
        forgetGlobalsEdits();
    if (globalsSendPending)
        slotSendPendingGlobals();
}

bool MainWindow::globalsEditsUnsent() const
{
    return globalsSendPending || perKeyWindow->sendPending() || tableInterface->sendPending()
        || cvTrimsInterface->sendPending();
}

void MainWindow::forgetGlobalsEdits()
{
    perKeyWindow->forgetEdits();
    tableInterface->forgetEdits();
    cvTrimsInterface->forgetEdits();
    keyBrightnessEdited[0] = keyBrightnessEdited[1] = false;
}

void MainWindow::slotSendPendingGlobals()
{
    if (!globalsSendPending || !globalsReceivedForLink)
        return;
    qDebug() << "sending the global settings held back until the device's arrived";
    slotEncodeGlobals();
}

void MainWindow::slotGlobalsReplyTimeout()
{
    if (deviceManager->fwUpdateRequested)
        return;
    qInfo() << "Globals: no reply from the device to the request";
    // A reply that still comes is no longer waited for.
    globalsRepliesLate += globalsRequestsOut;
    globalsRequestsOut = 0;
    if (!globalsReceivedForLink)
        setGlobalsUnavailable(noReplyText);
}

void MainWindow::slotGlobalsLinkChanged(bool connected)
{
    if (connected) {
        // The windows wait for this device's values, asked for once the user has chosen a road.
        if (!globalsReceivedForLink)
            setGlobalsUnavailable(receivingText);
        return;
    }
    // A firmware update restarts the device: every change made meanwhile stays for it.
    globalsDeviceGone(deviceManager->fwUpdateRequested);
}

void MainWindow::globalsDeviceGone(bool keepEdits)
{
    // What the windows hold belongs to a device that is gone; the next one is read first. A
    // change not sent yet stays and goes to it: a typed key brightness always, every change
    // when the edits are kept.
    globalsSendPending = keepEdits ? globalsEditsUnsent() : globalsSendPending && keyBrightnessUnsent();
    globalsReceivedForLink = false;
    globalsRequestsOut = 0;
    globalsRepliesLate = 0;
    globalsReplyTimer->stop();
    setGlobalsUnavailable(notConnectedText);
    slotDisableGlobalsWindows();
    if (keepEdits)
        return;
    // A typed key brightness kept for the next device stays the user's edit: a reply asked
    // for before it goes out must not show the device's older value over it.
    const bool dimUnsent = keyBrightnessUnsent(0);
    const bool brightUnsent = keyBrightnessUnsent(1);
    forgetGlobalsEdits();
    keyBrightnessEdited[0] = dimUnsent;
    keyBrightnessEdited[1] = brightUnsent;
}

void MainWindow::readGlobalsAfterLink()
{
    if (globalsReceivedForLink || globalsRequestsOut > 0)
        return;
    if (globalsSendPending || perKeyWindow->isVisible() || tableInterface->isVisible()
        || cvTrimsInterface->isVisible())
        slotSendGlobalsRequest();
}

void MainWindow::setGlobalsUnavailable(const QString &why)
{
    perKeyWindow->setUnavailableText(why);
    tableInterface->setUnavailableText(why);
    cvTrimsInterface->setUnavailableText(why);
}

void MainWindow::slotSetGlobals(QString section, QByteArray globalByteArray)
{
    if (globalsReplyDropped)
        return;
    const QByteArray &bytes = globalByteArray;
    auto sized = [&](int size) {
        if (bytes.size() == size)
            return true;
        qInfo().noquote() << "Globals: section" << section << "of" << bytes.size() << "bytes ignored; it has" << size;
        return false;
    };
    if (section == QLatin1String("Per Key Sensitivities")) {
        if (!sized(PerKeySensitivities::keyCount))
            return;
        for (int i = 0; i < bytes.size(); ++i)
            perKeyWindow->showReceived(i + 1, qint8(bytes.at(i)));
    } else if (section == QLatin1String("Table 1") || section == QLatin1String("Table 2")) {
        if (!sized(128))
            return;
        const int tableNum = section.endsWith(QLatin1Char('1')) ? 1 : 2;
        curveTable &table = tableNum == 1 ? tableInterface->userTable1 : tableInterface->userTable2;
        // The device hands its tables out turned by 180 degrees.
        for (int i = 0; i < 128; ++i)
            if (!tableInterface->entryEdited(tableNum, 127 - i))
                table[size_t(127 - i)] = uchar(127 - uchar(bytes.at(i)));
        tableInterface->refreshView();
    } else if (section == QLatin1String("CV Trims")) {
        if (!sized(3))
            return;
        CvTrimsInterface *cv = cvTrimsInterface;
        auto take = [cv](const char *field, double &to, double received) {
            if (!cv->fieldEdited(QLatin1String(field)))
                to = received;
        };
        take("voTrim", cv->voTrim, qint8(bytes.at(0)) / 100.0);
        take("oneTwoVoTrim", cv->oneTwoVoTrim, qint8(bytes.at(1)) / 100.0);
        take("hzVoltTrim", cv->hzVoltTrim, qint8(bytes.at(2)) / 100.0);
        cv->slotShowTrims();
    } else if (section == QLatin1String("Key Brightness")) {
        if (!sized(2))
            return;
        showReceivedKeyBrightness(0, uchar(bytes.at(0)));
        showReceivedKeyBrightness(1, uchar(bytes.at(1)));
    } else if (section == QLatin1String("CV Offsets")) {
        if (!sized(6))
            return;
        CvTrimsInterface *cv = cvTrimsInterface;
        auto take = [cv, &bytes](const char *field, int &to, int at) {
            if (!cv->fieldEdited(QLatin1String(field)))
                to = int(qint16((uchar(bytes.at(at)) << 8) | uchar(bytes.at(at + 1))));
        };
        take("voOffset", cv->voOffset, 0);
        take("oneTwoVoOffset", cv->oneTwoVoOffset, 2);
        take("hzVoltOffset", cv->hzVoltOffset, 4);
        cv->slotShowOffsets();
    }
}

void MainWindow::slotEncodeGlobals()
{
    qDebug() << "slotencodeGlobals called";
    // The one place that decides whether a change goes now. It waits, to go out once this
    // device's settings have been read (slotGlobalsReplyDone): while a firmware update runs, whose
    // own messages alone reach the device and whose restore writes its backup back; while no
    // device is linked; and before the device's settings are read, never to write the windows'
    // own values over them.
    if (deviceManager->fwUpdateRequested || !deviceLinked || !globalsReceivedForLink) {
        globalsSendPending = true;
        if (deviceManager->fwUpdateRequested) {
            qInfo() << "Globals: a firmware update runs; the change goes once the device is read after it";
        } else if (!deviceLinked) {
            qInfo() << "Globals: no device linked; the change goes once the next device is read";
        } else {
            qInfo() << "Globals: not read from this device yet; asking for them before sending";
            if (!globalsReplyTimer->isActive())
                slotSendGlobalsRequest();
        }
        return;
    }
    globalsSendPending = false;

    QList<int> globals;
    globals.reserve(289);
    for (int key = 1; key <= PerKeySensitivities::keyCount; ++key)
        globals.append(perKeyWindow->valueForDevice(key));
    for (uchar entry : tableInterface->userTable1)
        globals.append(entry);
    for (uchar entry : tableInterface->userTable2)
        globals.append(entry);
    globals << CvTrimsInterface::trimToDevice(cvTrimsInterface->voTrim)
            << CvTrimsInterface::trimToDevice(cvTrimsInterface->oneTwoVoTrim)
            << CvTrimsInterface::trimToDevice(cvTrimsInterface->hzVoltTrim) << cvTrimsInterface->voOffset
            << cvTrimsInterface->oneTwoVoOffset << cvTrimsInterface->hzVoltOffset;
    qDebug() << "size of globals0" << globals.size();
    for (int which = 0; which < 2; ++which)
        keyBrightnessHeld[which] = keyBrightnessForDevice(which);
    const int dimKeyVal = qint8(keyBrightnessHeld[0]);
    const int brightKeyVal = qint8(keyBrightnessHeld[1]);
    globals << dimKeyVal << brightKeyVal;
    qDebug() << "size of globals1" << globals.size();
    qDebug() << "dimKeyVal: " << dimKeyVal;
    qDebug() << "brightKeyVal: " << brightKeyVal;
    sysExCodec->slotSysExEncodeGlobal(QStringLiteral("Encode Globals"), globals);
}

void MainWindow::slotResetPerKeySensitivities()
{
    perKeyWindow->setAll(64);
    slotEncodeGlobals();
}

QSpinBox *MainWindow::keyBrightnessBox(int which) const
{
    return findChild<QSpinBox *>(which == 0 ? QStringLiteral("SEQ_dim_keys") : QStringLiteral("SEQ_bright_keys"));
}

int MainWindow::keyBrightnessForDevice(int which) const
{
    const QSpinBox *box = keyBrightnessBox(which);
    if (!box)
        return keyBrightnessHeld[which];
    const int held = keyBrightnessHeld[which];
    return box->value() == qBound(box->minimum(), held, box->maximum()) ? held : box->value();
}

bool MainWindow::keyBrightnessUnsent(int which) const
{
    const QSpinBox *box = keyBrightnessBox(which);
    return box && box->value() != qBound(box->minimum(), keyBrightnessHeld[which], box->maximum());
}

bool MainWindow::keyBrightnessUnsent() const
{
    return keyBrightnessUnsent(0) || keyBrightnessUnsent(1);
}

void MainWindow::showReceivedKeyBrightness(int which, int value)
{
    QSpinBox *box = keyBrightnessBox(which);
    // A value the user changed and that has not gone out yet stays; it goes out next.
    const bool unsent = keyBrightnessUnsent(which);
    // One changed and sent since the request: the device holds what was sent, not the reply's.
    if (keyBrightnessEdited[which] && !unsent)
        return;
    keyBrightnessHeld[which] = value;
    if (!box || unsent)
        return;
    if (value < box->minimum() || value > box->maximum())
        qInfo().noquote() << "Globals:" << box->objectName() << "holds" << value << "- shown as"
                          << qBound(box->minimum(), value, box->maximum()) << "and kept";
    box->setValue(value);
}

void MainWindow::slotKeyBrightnessEdited()
{
    for (int which = 0; which < 2; ++which) {
        const QSpinBox *box = keyBrightnessBox(which);
        if (!box || box != sender())
            continue;
        // Visiting the box, or leaving it at the value it showed, changes nothing.
        if (!keyBrightnessUnsent(which))
            return;
        keyBrightnessEdited[which] = true;
        slotEncodeGlobals();
        return;
    }
}
