#include "mididevicemanager.h"

#include <QMetaEnum>
#include <QThread>

#include <algorithm>

// The firmware update: back up the device's globals, send it into its
// bootloader, send the image, wait for it to restart with the new version,
// send the backup back and read it back. One state (fwState) says where the
// update stands; it moves only here, on the GUI thread. Every phase has a
// deadline, and every way out ends with signalFirmwareUpdateComplete and a
// console line that says why. slotFirmwareUpdateReset stops every timer of
// the update.

namespace {

// The maker's header for product 25, one packed group holding the command
// 00 02 11 00, its CRC (DA E2) and a zero, the group's top bits, F7.
const unsigned char enterBootloaderVelkora[] = {0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19, 0x00, 0x01, 0x00,
                                                0x02, 0x11, 0x00, 0x5A, 0x62, 0x00, 0x30, 0xF7};
const char imageHead[] = {char(0xF0), 0x00, 0x0F, 0x3A, 0x7A, 0x19};

QString versionText(const QByteArray &version)
{
    QStringList parts;
    for (char byte : version)
        parts << QString::number(quint8(byte));
    return parts.join(QLatin1Char('.'));
}

const char *flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

MidiDeviceManager::FwTimings MidiDeviceManager::timingsFromEnvironment()
{
    FwTimings t;
    bool ok = false;
    const int divisor = qEnvironmentVariableIntValue("VELKORA_FIRMWARE_TIME_DIVISOR", &ok);
    if (!ok || divisor <= 1)
        return t;
    const int d = std::min(divisor, 100);
    return FwTimings{t.globalsTick / d, t.bootloaderWait / d, t.firmwareWait / d, t.bootloaderDeadline / d,
                     t.restartDeadline / d};
}

QString MidiDeviceManager::firmwareImageFault(const QByteArray &image)
{
    if (image.isEmpty())
        return QStringLiteral("missing or empty");
    if (!image.startsWith(QByteArray::fromRawData(imageHead, sizeof imageHead)))
        return QStringLiteral("it does not begin F0 00 0F 3A 7A 19");
    if (quint8(image.back()) != 0xF7)
        return QStringLiteral("it does not end with F7");
    if (image.size() < int(sizeof imageHead) + 2)
        return QStringLiteral("it holds nothing after the header");
    for (int i = 1; i < image.size() - 1; ++i) {
        if (quint8(image[i]) & 0x80)
            return QStringLiteral("byte %1 is 0x%2, not 7-bit").arg(i).arg(quint8(image[i]), 2, 16, QLatin1Char('0'));
    }
    return QString();
}

void MidiDeviceManager::slotOpenFirmwareFile(QString filePath)
{
    if (fwFile.isOpen())
        fwFile.close();
    fwFile.setFileName(filePath);
    fwImage.clear();
    if (fwFile.open(QIODevice::ReadOnly)) {
        fwImage = fwFile.readAll();
        fwFile.close();
    }
    // An image of another form never goes to the device.
    const QString fault = firmwareImageFault(fwImage);
    if (!fault.isEmpty()) {
        log(QStringLiteral("firmware image ") + filePath + QStringLiteral(" not usable: ") + fault);
        fwImage.clear();
    }
}

// ---- Moving the update on ----

void MidiDeviceManager::moveTo(FwUpdateState state)
{
    if (state == fwState)
        return;
    log(QStringLiteral("firmware update: %1 -> %2")
            .arg(QLatin1String(QMetaEnum::fromType<FwUpdateState>().valueToKey(int(fwState))),
                 QLatin1String(QMetaEnum::fromType<FwUpdateState>().valueToKey(int(state)))));
    fwState = state;
}

void MidiDeviceManager::slotRequestFirmwareUpdate()
{
    log(QStringLiteral("slotRequestFirmwareUpdate - fwUpdteRequested: %1 bootloaderMode: %2 globalsRequested: %3")
            .arg(flag(fwUpdateRequested), flag(bootloaderMode), flag(globalsRequested)));

    // The codec's word that the backup has come.
    if (fwState == FwUpdateState::BackingUp) {
        if (!globalsRequested)
            return;
        log(QStringLiteral("Globals received, stop timer and enter bootloader"));
        emit signalStopGlobalTimer();
        emit signalStopPolling();
        emit signalFwConsoleMessage(QStringLiteral("\nGlobals Saved."));
        emit signalFwProgress(25);
        slotEnterBootloader();
        return;
    }
    // A late globals reply, a second click: the update under way goes on alone.
    if (fwState != FwUpdateState::Idle && fwState != FwUpdateState::Failed && fwState != FwUpdateState::Succeeded) {
        log(QStringLiteral("an update is under way; request ignored"));
        return;
    }

    fwUpdateRequested = true;
    pollTimeout = 0;
    // The device has the new firmware but not its globals: send them again.
    if (fwState == FwUpdateState::Failed && retryRestores) {
        startRestore();
        return;
    }
    retryRestores = false;
    if (fwImage.isEmpty()) {
        log(QStringLiteral("Firmware file not defined!"));
        failUpdate(QStringLiteral("ERROR! Firmware file not found!"));
        return;
    }
    if (bootloaderMode) {
        log(QStringLiteral("slotupdatefirmware"));
        slotUpdateFirmware();
        return;
    }
    if (ProductId == 25) {
        log(QStringLiteral("Begin globals backup - send request and start timer"));
        moveTo(FwUpdateState::BackingUp);
        globalsRequested = true;
        emit signalRequestGlobals();
        slotStartGlobalsTimer();
        emit signalFwProgress(10);
        emit signalFwConsoleMessage(QStringLiteral("\nBacking up %1 global settings...").arg(deviceName));
        return;
    }
    emit signalFwProgress(25);
    slotEnterBootloader();
}

void MidiDeviceManager::slotEnterBootloader()
{
    emit signalFwConsoleMessage(QStringLiteral("\nSending Enter bootloader Command, device will reboot.\n"));
    emit signalFwProgress(20);
    moveTo(FwUpdateState::EnteringBootloader);
    lastReplyFromBootloader = false;
    if (ProductId == 25) {
        if (!out_open) {
            failUpdate(QStringLiteral("%1 not connected!\n").arg(deviceName));
            return;
        }
        const QByteArray command = QByteArray::fromRawData(reinterpret_cast<const char *>(enterBootloaderVelkora),
                                                           sizeof enterBootloaderVelkora);
        if (!sendSysExChecked(command)) {
            failUpdate(QStringLiteral("\nThe enter bootloader command could not be sent.\n"));
            return;
        }
    } else {
        log(QStringLiteral("bootloader command not configured for this device"));
    }
    log(QStringLiteral("BL timeout counter started"));
    startDeadline(fwTimings.bootloaderDeadline);
    emit signalBeginBlTimer();
}

void MidiDeviceManager::slotBeginBlTimer()
{
    log(QStringLiteral("slotBeginBlTimer called"));
    if (!blTimer) {
        blTimer = new QTimer(this);
        blTimer->setSingleShot(true);
        connect(blTimer, SIGNAL(timeout()), this, SLOT(slotBootloaderTimeout()));
    }
    blTimer->start(fwTimings.bootloaderWait);
}

void MidiDeviceManager::slotBootloaderTimeout()
{
    log(QStringLiteral("slotBootloaderTimeout called - bootloaderMode: ") + flag(bootloaderMode));
    if (fwState != FwUpdateState::EnteringBootloader || bootloaderMode)
        return;
    moveTo(FwUpdateState::WaitingForBootloader);
    emit signalFwConsoleMessage(QStringLiteral("\nPinging %1 for bootloader status...\n").arg(deviceName));
    startUpdatePolling();
}

void MidiDeviceManager::slotUpdateFirmware()
{
    log(QStringLiteral("slotUpdateFirmware called - port_out_open: %1 fw .syx size: %2")
            .arg(flag(out_open))
            .arg(fwImage.size()));
    // One image per update: whatever calls here again once it went out.
    if (fwState == FwUpdateState::SendingImage || fwState == FwUpdateState::WaitingForRestart
        || fwState == FwUpdateState::PollingForVersion || fwState == FwUpdateState::Restoring) {
        log(QStringLiteral("the image of this update has gone out already"));
        return;
    }
    if (!out_open) {
        failUpdate(QStringLiteral("%1 not connected!\n").arg(deviceName));
        return;
    }
    emit signalFwConsoleMessage(QStringLiteral("\nUpdating Firmware...\n"));
    emit signalFwProgress(50);
    if (fwImage.isEmpty()) {
        log(QStringLiteral("Firmware file not defined!"));
        failUpdate(QStringLiteral("ERROR! Firmware file not found!"));
        return;
    }
    stopUpdateTimers();
    // Whoever started polling: no request may queue behind the image.
    slotStopPolling();
    moveTo(FwUpdateState::SendingImage);
    log(QStringLiteral("sending firmware sysex"));
    // One send of the whole image, off the GUI thread so that the window
    // keeps drawing; nothing else of the update runs until it has ended.
    const QByteArray image = fwImage;
    // An image of an update closed mid-send still goes out; never two at once.
    waitForImageSend();
    const int sendId = ++imageSendId;
    imageSender = QThread::create([this, image, sendId]() {
        const bool sent = sendSysExChecked(image);
        QMetaObject::invokeMethod(this, "slotFwImageSent", Qt::QueuedConnection, Q_ARG(bool, sent),
                                  Q_ARG(int, sendId));
    });
    imageSender->start();
}

void MidiDeviceManager::waitForImageSend()
{
    if (!imageSender)
        return;
    imageSender->wait();
    delete imageSender;
    imageSender = nullptr;
}

void MidiDeviceManager::slotFwImageSent(bool sent, int sendId)
{
    // The end of an earlier update's send, already waited for.
    if (sendId != imageSendId)
        return;
    waitForImageSend();
    log(QStringLiteral("firmware image send ended - sent: ") + flag(sent));
    if (fwState != FwUpdateState::SendingImage)
        return;
    if (!sent) {
        failUpdate(QStringLiteral("\nThe firmware image could not be sent.\n"));
        return;
    }
    moveTo(FwUpdateState::WaitingForRestart);
    lastReplyFromBootloader = false;
    log(QStringLiteral("FW timeout counter started"));
    startDeadline(fwTimings.restartDeadline);
    emit signalBeginFwTimer();
}

void MidiDeviceManager::slotBeginFwTimer()
{
    log(QStringLiteral("slotBeginFwTimer called"));
    if (!fwTimer) {
        fwTimer = new QTimer(this);
        fwTimer->setSingleShot(true);
        connect(fwTimer, SIGNAL(timeout()), this, SLOT(slotFirmwareTimeout()));
    }
    fwTimer->start(fwTimings.firmwareWait);
}

void MidiDeviceManager::slotFirmwareTimeout()
{
    log(QStringLiteral("slotFirmwareTimeout called - fwUpdateRequested: ") + flag(fwUpdateRequested));
    if (fwState != FwUpdateState::WaitingForRestart)
        return;
    moveTo(FwUpdateState::PollingForVersion);
    emit signalFwProgress(75);
    emit signalFwConsoleMessage(QStringLiteral("\nPinging Device for version info...\n"));
    startUpdatePolling();
}

void MidiDeviceManager::slotFwIdentityReply(bool fromBootloader, QByteArray firmware)
{
    switch (fwState) {
    case FwUpdateState::EnteringBootloader:
    case FwUpdateState::WaitingForBootloader:
        if (fromBootloader) {
            emit signalFwConsoleMessage(QStringLiteral("Device bootloader detected.\n"));
            emit signalFwProgress(40);
            slotUpdateFirmware();
        } else if (fwState == FwUpdateState::WaitingForBootloader) {
            // Still its firmware answering: ask again until the deadline.
            startUpdatePolling();
        }
        return;
    case FwUpdateState::WaitingForRestart:
    case FwUpdateState::PollingForVersion:
        if (fromBootloader) {
            // The image was not taken yet; a second one goes out only on Retry.
            lastReplyFromBootloader = true;
            if (fwState == FwUpdateState::PollingForVersion)
                startUpdatePolling();
            return;
        }
        if (firmware.size() == 3 && firmware == expectedFW()) {
            if (globalsRequested)
                startRestore();
            else
                succeedUpdate();
        } else {
            failUpdate(QStringLiteral("\nERROR: The update did not take: device reports %1\n").arg(versionText(firmware)));
        }
        return;
    default:
        log(QStringLiteral("identity reply not used by the update"));
        return;
    }
}

void MidiDeviceManager::slotFwDeadline()
{
    switch (fwState) {
    case FwUpdateState::EnteringBootloader:
    case FwUpdateState::WaitingForBootloader:
        failUpdate(QStringLiteral("\nERROR: %1 did not answer from its bootloader.\n").arg(deviceName));
        return;
    case FwUpdateState::WaitingForRestart:
    case FwUpdateState::PollingForVersion:
        failUpdate(lastReplyFromBootloader
                       ? QStringLiteral("\nERROR: %1 still answers from its bootloader: the image was not taken.\n")
                             .arg(deviceName)
                       : QStringLiteral("\nERROR: %1 did not answer after the update.\n").arg(deviceName));
        return;
    default:
        return;
    }
}

// ---- Restore and read-back ----

void MidiDeviceManager::startRestore()
{
    stopUpdateTimers();
    moveTo(FwUpdateState::Restoring);
    globalsRequested = false;
    // The main window sends the backup as a globals message, then the
    // device is asked for its globals to see that they arrived.
    emit signalRestoreGlobals();
    emit signalFwProgress(90);
    emit signalFwConsoleMessage(QStringLiteral("\nRestoring Globals..."));
    emit signalRequestGlobals();
    slotStartGlobalsTimer();
}

void MidiDeviceManager::slotGlobalsReadBack(bool matchesBackup)
{
    log(QStringLiteral("slotGlobalsReadBack called - matches backup: ") + flag(matchesBackup));
    if (fwState != FwUpdateState::Restoring)
        return;
    if (!matchesBackup) {
        failUpdate(QStringLiteral("\nERROR: The globals read back from %1 differ from the backup. "
                                  "Retry sends the backup again.\n")
                       .arg(deviceName));
        return;
    }
    succeedUpdate();
}

// ---- Ends ----

void MidiDeviceManager::succeedUpdate()
{
    stopUpdateTimers();
    moveTo(FwUpdateState::Succeeded);
    emit signalFirmwareUpdateComplete(true);
}

void MidiDeviceManager::failUpdate(const QString &consoleText)
{
    log(QStringLiteral("firmware update failed: ") + consoleText.trimmed());
    // What Retry needs survives: a backup taken (restored at the end of the
    // retried update), a failed restore (Retry only restores), and whether
    // the device last answered from its bootloader (Retry sends the image).
    const bool backupTaken = globalsRequested && fwState != FwUpdateState::BackingUp;
    const bool restoreFailed = fwState == FwUpdateState::Restoring;
    const bool inBootloader = bootloaderMode || lastReplyFromBootloader;
    slotFirmwareUpdateReset();
    globalsRequested = backupTaken;
    retryRestores = restoreFailed;
    bootloaderMode = inBootloader;
    moveTo(FwUpdateState::Failed);
    emit signalFwConsoleMessage(consoleText);
    emit signalFirmwareUpdateComplete(false);
}

void MidiDeviceManager::startDeadline(int ms)
{
    if (!fwDeadline) {
        fwDeadline = new QTimer(this);
        fwDeadline->setSingleShot(true);
        connect(fwDeadline, SIGNAL(timeout()), this, SLOT(slotFwDeadline()));
    }
    fwDeadline->start(ms);
}

void MidiDeviceManager::startUpdatePolling()
{
    updatePolling = true;
    slotStartPolling();
}

void MidiDeviceManager::stopUpdateTimers()
{
    slotStopGlobalTimer();
    for (QTimer *timer : {blTimer, fwTimer, fwDeadline}) {
        if (timer)
            timer->stop();
    }
    if (updatePolling) {
        updatePolling = false;
        slotStopPolling();
    }
}

void MidiDeviceManager::slotFirmwareUpdateReset()
{
    log(QStringLiteral("slotFirmwareUpdateReset called"));
    stopUpdateTimers();
    fwUpdateRequested = false;
    globalsRequested = false;
    bootloaderMode = false;
    pollTimeout = 0;
    retryRestores = false;
    // An image already going out ends on its own; its end finds the update over.
    moveTo(FwUpdateState::Idle);
}

// ---- Backup timer ----

void MidiDeviceManager::slotStartGlobalsTimer()
{
    log(QStringLiteral("slotStartGlobalsTimer called"));
    globalsTimerCount = 0;
    if (!globalsTimer) {
        globalsTimer = new QTimer(this);
        connect(globalsTimer, SIGNAL(timeout()), this, SLOT(slotCheckGlobalsReceived()));
    }
    globalsTimer->start(fwTimings.globalsTick);
}

void MidiDeviceManager::slotStopGlobalTimer()
{
    if (globalsTimer)
        globalsTimer->stop();
}

void MidiDeviceManager::slotCheckGlobalsReceived()
{
    log(QStringLiteral("slotCheckGlobalsReceived called - globalsTimerCount: ") + QString::number(globalsTimerCount));
    if (fwState != FwUpdateState::BackingUp && fwState != FwUpdateState::Restoring) {
        slotStopGlobalTimer();
        return;
    }
    if (globalsTimerCount > 4) {
        log(QStringLiteral("globals request timeout"));
        emit signalStopGlobalTimer();
        failUpdate(fwState == FwUpdateState::BackingUp
                       ? QStringLiteral("\nERROR: No response to Globals request.")
                       : QStringLiteral("\nERROR: No response to Globals request after the restore.\n"));
        return;
    }
    emit signalRequestGlobals();
    ++globalsTimerCount;
}
