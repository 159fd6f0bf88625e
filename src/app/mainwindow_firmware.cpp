// Firmware: the version texts, and the firmware dialog's road.
#include "mainwindow.h"

#include "mididevicemanager.h"
#include "sysexencdecode.h"

namespace {

QString versionText(const char *pattern, const QByteArray &version)
{
    QString text = QLatin1String(pattern);
    for (int i = 0; i < 3; ++i)
        text = text.arg(i < version.size() ? int(uchar(version.at(i))) : 0);
    return text;
}

} // namespace

QString MainWindow::applicationFirmwareVersionString() const
{
    return versionText("Application Firmware Version: %1.%2.%3\n\n", appFirmwareVersion);
}

QString MainWindow::deviceBootloaderVersionString() const
{
    return versionText("Device Bootloader Version: %1.%2.%3\n\n", deviceManager->blVersion());
}

QString MainWindow::deviceFirmwareVersionString() const
{
    return versionText("Device Firmware Version: %1.%2.%3", deviceManager->fwVersion());
}

void MainWindow::wireFirmware()
{
    wire(deviceManager, SIGNAL(signalFirmwareDetected(MidiDeviceManager *, bool)), this,
         SLOT(slotFirmwareDetected(MidiDeviceManager *, bool)));
    wire(deviceManager, SIGNAL(signalRequestGlobals()), this, SLOT(slotSendGlobalsRequest()));
    wire(sysExCodec, SIGNAL(signalGlobalsReceivedDoFwUd()), deviceManager, SLOT(slotRequestFirmwareUpdate()));
    wire(sysExCodec, SIGNAL(signalGlobalsReceived()), this, SLOT(slotEnableGlobalsWindows()));
    wire(deviceManager, SIGNAL(signalRestoreGlobals()), this, SLOT(slotEncodeGlobals()));
    wire(deviceManager, SIGNAL(signalBootloaderMode(bool)), this, SLOT(slotBootloaderMode(bool)));
}

void MainWindow::slotBootloaderMode(bool fwUpdateRequested)
{
    Q_UNUSED(fwUpdateRequested)
}

void MainWindow::slotFwUpdateSuccessCloseDialog(bool success)
{
    Q_UNUSED(success)
}

void MainWindow::slotForceFirmwareUpdate()
{
    slotFirmwareDetected(deviceManager, false);
}

void MainWindow::slotFirmwareDetected(MidiDeviceManager *thisMDM, bool firmwareMatches)
{
    Q_UNUSED(thisMDM)
    Q_UNUSED(firmwareMatches)
}
