// Firmware: the version texts, the answers to the firmware the device reports, the firmware
// dialog's road and the restore of the device's globals at the end of an update.
#include "mainwindow.h"

#include "firmwareresources.h"
#include "fwupdate.h"
#include "mididevicemanager.h"
#include "presetmanager.h"
#include "syncvelkoradialog.h"
#include "sysexencdecode.h"

#include <QAction>
#include <QDebug>
#include <QMessageBox>

namespace {

QString versionText(const char *pattern, const QByteArray &version)
{
    return QString(QLatin1String(pattern)).arg(VelkoraFirmware::versionText(version));
}

} // namespace

QString MainWindow::applicationFirmwareVersionString() const
{
    return versionText("Application Firmware Version: %1\n\n", appFirmwareVersion);
}

QString MainWindow::deviceBootloaderVersionString() const
{
    return versionText("Device Bootloader Version: %1\n\n", deviceManager->blVersion());
}

QString MainWindow::deviceFirmwareVersionString() const
{
    return versionText("Device Firmware Version: %1", deviceManager->fwVersion());
}

void MainWindow::loadFirmwareImage()
{
    VelkoraFirmware::initResources();
    const QString path = VelkoraFirmware::imagePath(appFirmwareVersion);
    deviceManager->slotOpenFirmwareFile(path);
    // The link has logged why; without an image no update is offered.
    if (deviceManager->fwImage.isEmpty())
        qWarning().noquote() << "No usable firmware image at" << path << "- \"Update Firmware...\" stays disabled";
}

bool MainWindow::firmwareImageUsable() const
{
    return !deviceManager->fwImage.isEmpty();
}

void MainWindow::wireFirmware()
{
    // Without a usable image the update is never offered (the link has logged why).
    if (!firmwareImageUsable())
        updateFirmwareAction->setEnabled(false);
    wire(deviceManager, SIGNAL(signalFirmwareDetected(MidiDeviceManager *, bool)), this,
         SLOT(slotFirmwareDetected(MidiDeviceManager *, bool)));
    wire(deviceManager, SIGNAL(signalBootloaderMode(bool)), this, SLOT(slotBootloaderMode(bool)));
    wire(deviceManager, SIGNAL(signalFwConsoleMessage(QString)), fwUpdateDialog,
         SLOT(slotAppendTextToConsole(QString)));
    wire(deviceManager, SIGNAL(signalFwProgress(int)), fwUpdateDialog, SLOT(slotUpdateProgressBar(int)));
    wire(deviceManager, SIGNAL(signalFirmwareUpdateComplete(bool)), fwUpdateDialog, SLOT(slotFwUpdateComplete(bool)));
    // The editor lets go of the device before the update's first message goes to it.
    wire(fwUpdateDialog, SIGNAL(signalRequestFwUpdate()), this, SLOT(slotFirmwareUpdateStarted()));
    wire(fwUpdateDialog, SIGNAL(signalRequestFwUpdate()), deviceManager, SLOT(slotRequestFirmwareUpdate()));
    wire(fwUpdateDialog, SIGNAL(signalFwUpdateSuccess()), deviceManager, SLOT(slotFirmwareUpdateReset()));
    wire(fwUpdateDialog, SIGNAL(signalFwUpdateSuccessCloseDialog(bool)), this,
         SLOT(slotFwUpdateSuccessCloseDialog(bool)));
    wire(deviceManager, SIGNAL(signalRequestGlobals()), this, SLOT(slotSendGlobalsRequest()));
    wire(sysExCodec, SIGNAL(signalGlobalsReceivedDoFwUd()), deviceManager, SLOT(slotRequestFirmwareUpdate()));
    wire(sysExCodec, SIGNAL(signalGlobalsReadBack(bool)), deviceManager, SLOT(slotGlobalsReadBack(bool)));
    wire(sysExCodec, SIGNAL(signalGlobalsReceived()), this, SLOT(slotEnableGlobalsWindows()));
    // The update sends back the backup it took, not what the globals windows show.
    wire(deviceManager, SIGNAL(signalRestoreGlobals()), this, SLOT(slotRestoreFirmwareGlobals()));
}

void MainWindow::slotFirmwareDetected(MidiDeviceManager *thisMDM, bool firmwareMatches)
{
    qDebug() << "slotFirmwareDetected called";
    if (firmwareMatches) {
        // A second identity reply (two polls were in flight) offers nothing anew.
        if (deviceLinked || syncDialog->isVisible())
            return;
        qDebug().noquote() << "FirmwareMatch:" << thisMDM->ProductId << "name:" << thisMDM->deviceName;
        // Offered once the open question is answered, never on top of it.
        if (questionOpen()) {
            syncOfferWaiting = true;
            waitForQuestionsToClose();
            return;
        }
        slotSyncVelkoraDialog();
        return;
    }
    qDebug().noquote() << "Firmware MisMatch:" << thisMDM->ProductId << "name:" << thisMDM->deviceName;
    // The open dialog shows it already (a second identity reply, two polls were in
    // flight): its console, page and buttons stay as the user sees them.
    if (fwUpdateDialog->isVisible())
        return;
    // The backup's reply must reach the codec.
    makeSysExHook();
    fwUpdateDialog->slotClearText();
    fwUpdateDialog->slotAppendTextToConsole(deviceBootloaderVersionString());
    fwUpdateDialog->slotAppendTextToConsole(deviceFirmwareVersionString());
    fwUpdateDialog->show();
}

void MainWindow::slotBootloaderMode(bool fwUpdateRequested)
{
    qDebug().noquote() << "slotBootloaderMode called - fwUpdateRequested:" << (fwUpdateRequested ? "true" : "false");
    // A running update takes the bootloader itself; an open dialog (a failed update) offers Retry.
    if (fwUpdateRequested || fwUpdateDialog->isVisible() || bootloaderQuestionOpen)
        return;
    bootloaderQuestionOpen = true;
    QMessageBox box;
    box.setText(QStringLiteral("Your device is in bootloader mode. Hit OK to attempt a firmware update."));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    const int answer = box.exec();
    bootloaderQuestionOpen = false;
    if (answer == QMessageBox::Ok)
        slotFirmwareDetected(deviceManager, false);
}

void MainWindow::slotForceFirmwareUpdate()
{
    slotFirmwareDetected(deviceManager, false);
}

// Until the update ends only it talks to the device: the device's commands are off, a preset
// edit is kept unsent (the road chosen after a success sends it) and a preset request is no
// longer waited for.
void MainWindow::slotFirmwareUpdateStarted()
{
    qDebug() << "firmware update started: the editor leaves the device to it";
    firmwareUpdateOwnsDevice = true;
    presetManager->syncFlag = false;
    endPresetRequest(QStringLiteral("a firmware update owns the device"));
    enableDeviceCommands(deviceLinked);
}

void MainWindow::slotFwUpdateSuccessCloseDialog(bool success)
{
    qDebug().noquote() << "slotFwUpdateSuccessCloseDialog called - success:" << (success ? "true" : "false");
    firmwareUpdateOwnsDevice = false;
    if (success) {
        deviceManager->fwUpdateRequested = false;
        slotVelkoraConnected(true);
        slotUpdateMIDIaux();
        slotEnableDisableMidiFunctions(true);
        slotSyncVelkoraDialog();
        return;
    }
    using State = MidiDeviceManager::FwUpdateState;
    const State state = deviceManager->fwUpdateState();
    deviceManager->slotFirmwareUpdateReset();
    // Cancel before Ok: the device is as it was, linked or not.
    if (state == State::Idle) {
        qDebug() << "firmware dialog closed before an update started";
        return;
    }
    // Whatever the update left on the device is read before a change made meanwhile goes to it.
    globalsDeviceGone(true);
    slotVelkoraConnected(false);
    slotEnableDisableMidiFunctions(false);
    if (state != State::Failed && state != State::Succeeded) {
        qWarning() << "firmware update stopped by closing its dialog in state" << int(state);
        QMessageBox::warning(this, QStringLiteral("Firmware Update"),
                             QStringLiteral("The firmware update was stopped before it ended.\n"
                                            "If your Velkora does not respond, unplug it and plug it in again."));
    }
}

void MainWindow::slotRestoreFirmwareGlobals()
{
    const QList<int> values = SysExEncDecode::globalsRestoreValues(sysExCodec->keptGlobalsReply);
    if (values.isEmpty()) {
        // The read-back then finds the device's globals other than the backup and says so.
        qWarning() << "no globals backup to restore";
        return;
    }
    // The device's restarts dropped the hook when it had been linked; the read-back needs it.
    makeSysExHook();
    sysExCodec->slotSysExEncodeGlobal(QStringLiteral("Encode Globals"), values);
}
