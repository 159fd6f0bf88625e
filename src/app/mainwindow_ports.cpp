// Ports: the device's ports as the port watcher reports them, the link's state and what it
// enables, MIDI thru to a chosen output, and Active Sensing while linked.
#include "mainwindow.h"
#include "fwupdate.h"

#include "mididevicemanager.h"
#include "perkeysensitivities.h"
#include "presetmanager.h"
#include "sysexencdecode.h"
#include "syncvelkoradialog.h"
#include "ui_mainwindow.h"
#include "zem_ports.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// The watcher reports ports by their own names, without what the MIDI system adds.
const QString MainWindow::devicePortName = QStringLiteral("Velkora Port 1");

namespace {

const QString noThru = QStringLiteral("None");

QString directionText(uchar direction)
{
    return direction == ZEM_Ports::In ? QStringLiteral("IN") : QStringLiteral("OUT");
}

QString eventText(uchar event)
{
    static const QStringList texts{QStringLiteral("CONNECT"), QStringLiteral("DISCONNECT"),
                                   QStringLiteral("CHANGED")};
    return texts.value(event, QString::number(event));
}

} // namespace

void MainWindow::slotMIDIPortChange(QString portName, uchar direction, uchar event, int portNumber)
{
    const bool isDevice = portName == devicePortName;
    const bool isInput = direction == ZEM_Ports::In;
    QComboBox *outputs = ui->midi_outputs;

    // A port that changed to no number at all is gone.
    if (event == ZEM_Ports::Changed && portNumber < 0)
        event = ZEM_Ports::Disconnect;

    if (event == ZEM_Ports::Changed) {
        qDebug().noquote() << " PORT CHANGED - name: " << portName << directionText(direction)
                           << eventText(event) << portNumber;
        if (isDevice && isInput)
            deviceManager->updatePortIn(portNumber);
        else if (isDevice)
            deviceManager->updatePortOut(portNumber);
        return;
    }

    if (event == ZEM_Ports::Disconnect) {
        if (!isInput) {
            if (outputs->currentText() == portName && outputs->currentIndex() != 0)
                outputs->setCurrentIndex(0);
            // Item 0 is the "None" choice, never a port.
            for (int i = 1; i < outputs->count(); ++i) {
                if (outputs->itemText(i) == portName) {
                    outputs->removeItem(i);
                    break;
                }
            }
        }
        if (isDevice) {
            deviceManager->slotCloseMidiIn();
            deviceManager->slotCloseMidiOut();
            deviceManager->slotStopPolling();
            if (isInput && fwUpdateDialog)
                fwUpdateDialog->slotAppendTextToConsole(QStringLiteral("\nVelkora Disconnected\n"));
        }
        return;
    }

    if (event != ZEM_Ports::Connect)
        return;
    if (!isInput && !portName.contains(QLatin1String("Velkora Port"))) {
        outputs->addItem(portName);
        slotFixDropDownWidth(outputs);
    } else if (isDevice && isInput) {
        deviceManager->slotSetExpectedFW(appFirmwareVersion);
        deviceManager->updatePortIn(portNumber);
        if (fwUpdateDialog)
            fwUpdateDialog->slotAppendTextToConsole(QStringLiteral("\nVelkora Connected\n"));
    } else if (isDevice) {
        deviceManager->updatePortOut(portNumber);
        deviceManager->slotStartPolling();
    }
}

void MainWindow::slotVelkoraConnected(bool connected)
{
    qDebug().noquote() << "slotVelkoraConnected called - state: " << (connected ? "true" : "false");
    showConnectionState(connected);
    if (connected) {
        // A second identity reply (two polls were in flight) links nothing anew.
        deviceLinked = true;
    } else {
        if (deviceLinked)
            dropSysExHook();
        ++linkGeneration;
        deviceLinked = false;
        newPresetName.clear();
        syncOfferWaiting = false;
        slotDisableGlobalsWindows();
        syncDialog->done(1);
        // Nothing goes to the device until a sync road is chosen again.
        presetManager->syncFlag = false;
    }
    slotSetEndableUiElement(QStringLiteral("connected"), deviceLinked);
}

// The header's lamp and its words.
void MainWindow::showConnectionState(bool linked)
{
    if (auto *label = findChild<QLabel *>(QStringLiteral("Velkora_Connected_Label")))
        label->setText(linked ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    if (auto *lamp = findChild<QFrame *>(QStringLiteral("Velkora_Connected_Frame")))
        lamp->setStyleSheet(linked ? QStringLiteral("border: 1px solid rgb(67,67,67); background:rgb(10,255,0); "
                                                    "border-radius:6;")
                                   : QStringLiteral("border: 1px solid rgb(67,67,67); background: rgb(100,100,100); "
                                                    "border-radius:6;"));
}

void MainWindow::slotEnableDisableMidiFunctions(bool connected)
{
    if (!connected)
        perKeyWindow->close();
    enableDeviceCommands(connected);
}

bool MainWindow::deviceTakesCommands() const
{
    return deviceLinked && !firmwareUpdateOwnsDevice;
}

void MainWindow::enableDeviceCommands(bool linked)
{
    const bool on = linked && !firmwareUpdateOwnsDevice;
    for (QAction *action : {updateFirmwareAction, perKeyAction, cvTrimsAction, tablesAction})
        action->setEnabled(on);
    // Without a usable image there is nothing to update with.
    updateFirmwareAction->setEnabled(on && firmwareImageUsable());
    ledRefreshMenu->setEnabled(on);
    // Reading a slot needs a device to answer.
    loadPresetMenu->setEnabled(on);
    // The four send buttons, and those of a "Send to Keyboard?" prompt left open.
    for (int n = 0; n < 4; ++n) {
        for (auto *button : findChildren<QPushButton *>(QStringLiteral("syncPreset%1").arg(n)))
            button->setEnabled(on);
    }
}

void MainWindow::slotUpdateMIDIaux()
{
    qDebug() << "slotUpdateMIDIaux called";
    disconnect(deviceManager, SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar)), nullptr, nullptr);
    if (!deviceLinked)
        return;
    QComboBox *outputs = ui->midi_outputs;
    const QString choice = outputs->currentText();
    if (outputs->currentIndex() <= 0 || choice == noThru) {
        thruManager->slotCloseMidiOut();
        return;
    }
    thruManager->updatePortOut(portWatcher->getOutPortNumber(choice));
    if (!thruManager->out_open) {
        // Forwarding to a port that did not open would go nowhere.
        qDebug().noquote() << "MIDI Thru: cannot open" << choice << "- MIDI thru set to None";
        outputs->setCurrentIndex(0);
        return;
    }
    if (!connect(deviceManager, SIGNAL(signalRxMidi_raw(uchar, uchar, uchar, uchar)), thruManager,
                 SLOT(slotSendMIDI(uchar, uchar, uchar, uchar))))
        qWarning() << "MIDI Thru: not wired; nothing is forwarded";
}

void MainWindow::slotSendActiveSense()
{
    if (deviceTakesCommands() && !sysExCodec->insideSysEx)
        deviceManager->slotSendMIDI(0xFE);
}
