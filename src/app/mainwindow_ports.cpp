// Ports and synchronisation: the device's ports, the link's state, MIDI thru, active sensing
// and the three sync roads.
#include "mainwindow.h"

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"

#include <QAction>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

void MainWindow::slotMIDIPortChange(QString portName, uchar direction, uchar event, int portNumber)
{
    qDebug().noquote() << "Port" << portName << "direction" << direction << "event" << event
                       << "number" << portNumber;
}

void MainWindow::slotUpdateMIDIaux()
{
}

void MainWindow::slotVelkoraConnected(bool connected)
{
    deviceLinked = connected;
    showConnectionState(deviceLinked);
    slotSetEndableUiElement(QStringLiteral("connected"), deviceLinked);
}

// The header's lamp and its words.
void MainWindow::showConnectionState(bool linked)
{
    if (auto *label = findChild<QLabel *>(QStringLiteral("Velkora_Connected_Label")))
        label->setText(linked ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    if (auto *lamp = findChild<QFrame *>(QStringLiteral("Velkora_Connected_Frame")))
        lamp->setStyleSheet(
            QStringLiteral("border: 1px solid rgb(67, 67, 67); background-color: %1; border-radius: 6px;")
                .arg(linked ? QLatin1String("rgb(0, 200, 0)") : QLatin1String("rgb(100, 100, 100)")));
}

void MainWindow::slotEnableDisableMidiFunctions(bool connected)
{
    for (QAction *action : {updateFirmwareAction, perKeyAction, cvTrimsAction, tablesAction})
        action->setEnabled(connected);
    // Without a usable image there is nothing to update with.
    updateFirmwareAction->setEnabled(connected && firmwareImageUsable());
    ledRefreshMenu->setEnabled(connected);
    for (int n = 0; n < 4; ++n) {
        if (auto *button = findChild<QPushButton *>(QStringLiteral("syncPreset%1").arg(n)))
            button->setEnabled(connected);
    }
}

void MainWindow::slotSyncVelkoraDialog()
{
}

void MainWindow::slotLoadPresetSlot(QAction *action)
{
    qDebug().noquote() << "Load preset from" << (action ? action->objectName() : QString());
}

void MainWindow::slotRequestPreset(uchar preset)
{
    qDebug() << "Request preset" << preset;
}

void MainWindow::slotSendActiveSense()
{
    if (deviceLinked && !sysExCodec->insideSysEx)
        deviceManager->slotSendMIDI(0xFE);
}

void MainWindow::slotSyncVkToEditorNewPreset()
{
}

void MainWindow::slotSyncVkToEditor()
{
}

void MainWindow::slotSyncEditorToVk()
{
}

void MainWindow::slotPresetProcessed(uchar presetNum)
{
    qDebug() << "Preset received:" << presetNum;
    slotUpdateParametersUi(presetManager->editBuffer);
    presetManager->presetReceivedFlag = false;
}
