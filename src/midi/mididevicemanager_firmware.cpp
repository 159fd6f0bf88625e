#include "mididevicemanager.h"

// The firmware-update path of the link: backing up the globals, entering
// the bootloader, sending the image and the waits between those steps.

void MidiDeviceManager::slotOpenFirmwareFile(QString filePath)
{
    if (fwFile.isOpen())
        fwFile.close();
    fwFile.setFileName(filePath);
    fwImage.clear();
    if (fwFile.open(QIODevice::ReadOnly))
        fwImage = fwFile.readAll();
}

void MidiDeviceManager::slotRequestFirmwareUpdate()
{
    fwUpdateRequested = true;
    if (bootloaderMode) {
        slotUpdateFirmware();
        return;
    }
    if (ProductId == 25) {
        if (!globalsRequested) {
            // Each update gets its own six polls with closed ports.
            pollTimeout = 0;
            globalsRequested = true;
            emit signalRequestGlobals();
            slotStartGlobalsTimer();
            emit signalFwProgress(10);
            emit signalFwConsoleMessage(QStringLiteral("\nBacking up %1 global settings...").arg(deviceName));
            return;
        }
        emit signalStopGlobalTimer();
        emit signalStopPolling();
        emit signalFwConsoleMessage(QStringLiteral("\nGlobals Saved."));
        emit signalFwProgress(25);
        slotEnterBootloader();
        return;
    }
    pollTimeout = 0;
    emit signalFwProgress(25);
    slotEnterBootloader();
}

void MidiDeviceManager::slotEnterBootloader()
{
    emit signalFwConsoleMessage(QStringLiteral("\nSending Enter bootloader Command, device will reboot.\n"));
    emit signalFwProgress(20);
    // The device's own command is added with the firmware updater.
    log(QStringLiteral("bootloader command not configured for this device"));
    log(QStringLiteral("BL timeout counter started"));
    emit signalBeginBlTimer();
}

void MidiDeviceManager::slotBeginBlTimer()
{
    log(QStringLiteral("slotBeginBlTimer called"));
    QTimer::singleShot(3000, this, SLOT(slotBootloaderTimeout()));
}

void MidiDeviceManager::slotBootloaderTimeout()
{
    if (bootloaderMode)
        return;
    emit signalFwConsoleMessage(QStringLiteral("\nPinging %1 for bootloader status...\n").arg(deviceName));
    slotStartPolling();
}

void MidiDeviceManager::slotUpdateFirmware()
{
    if (!out_open) {
        emit signalFwConsoleMessage(QStringLiteral("%1 not connected!\n").arg(deviceName));
        return;
    }
    emit signalFwConsoleMessage(QStringLiteral("\nUpdating Firmware...\n"));
    emit signalFwProgress(50);
    if (fwImage.isEmpty()) {
        log(QStringLiteral("Firmware file not defined!"));
        emit signalFwConsoleMessage(QStringLiteral("ERROR! Firmware file not found!"));
        return;
    }
    log(QStringLiteral("sending firmware sysex"));
    slotSendSysExBA(fwImage);
    log(QStringLiteral("FW timeout counter started"));
    emit signalBeginFwTimer();
}

void MidiDeviceManager::slotBeginFwTimer()
{
    log(QStringLiteral("slotBeginFwTimer called"));
    QTimer::singleShot(15000, this, SLOT(slotFirmwareTimeout()));
}

void MidiDeviceManager::slotFirmwareTimeout()
{
    if (!fwUpdateRequested)
        return;
    emit signalFwProgress(75);
    emit signalFwConsoleMessage(QStringLiteral("\nPinging Device for version info...\n"));
    slotStartPolling();
}

void MidiDeviceManager::slotFirmwareUpdateReset()
{
    log(QStringLiteral("slotFirmwareUpdateReset called"));
    fwUpdateRequested = false;
    globalsRequested = false;
    bootloaderMode = false;
}

void MidiDeviceManager::slotStartGlobalsTimer()
{
    globalsTimerCount = 0;
    if (!globalsTimer) {
        globalsTimer = new QTimer(this);
        connect(globalsTimer, SIGNAL(timeout()), this, SLOT(slotCheckGlobalsReceived()));
    }
    globalsTimer->start(1000);
}

void MidiDeviceManager::slotStopGlobalTimer()
{
    if (globalsTimer)
        globalsTimer->stop();
}

void MidiDeviceManager::slotCheckGlobalsReceived()
{
    if (globalsTimerCount >= 5) {
        log(QStringLiteral("globals request timeout"));
        emit signalStopGlobalTimer();
        slotFirmwareUpdateReset();
        emit signalFwConsoleMessage(QStringLiteral("\nERROR: No response to Globals request."));
        emit signalFirmwareUpdateComplete(false);
        return;
    }
    emit signalRequestGlobals();
    ++globalsTimerCount;
}
