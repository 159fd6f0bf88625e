// Synchronisation: the sync dialog's three roads, reading the device's preset slots, and
// showing a preset that arrives from the device.
#include "mainwindow.h"

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "presetnamedialog.h"
#include "sysexencdecode.h"
#include "syncvelkoradialog.h"

#include <QAction>
#include <QDebug>

namespace {

// Asks the device for one preset: byte 16 is the slot (0 to 3) or 0x63 for its edit buffer.
const uchar presetRequestMessage[25] = {0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19, 0x00, 0x01, 0x00,
                                        0x02, 0x50, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
constexpr int presetNumberByte = 16;
constexpr uchar deviceEditBuffer = 0x63;

} // namespace

void MainWindow::makeSysExHook()
{
    // Every receiver goes first, so that each reply is decoded once.
    dropSysExHook();
    if (!connect(deviceManager, SIGNAL(signalRxSysExBA(QByteArray)), sysExCodec,
                 SLOT(slotProcessSysEx(QByteArray))))
        qWarning() << "MainWindow: the device's replies reach no decoder";
}

void MainWindow::dropSysExHook()
{
    disconnect(deviceManager, SIGNAL(signalRxSysExBA(QByteArray)), nullptr, nullptr);
}

void MainWindow::slotSyncVelkoraDialog()
{
    qDebug() << "slotSyncVelkoraDialog called";
    syncDialog->slotCenterDialog();
    syncDialog->open();
}

// What every road does first: replies reach the codec, and edits reach the device from the
// moment the user has chosen how the two agree.
void MainWindow::beginSync()
{
    makeSysExHook();
    deviceLinked = true;
    presetManager->syncFlag = true;
}

void MainWindow::slotSyncEditorToVk()
{
    qDebug() << "slotSyncEditorToVk called";
    beginSync();
    presetManager->slotSyncEditBufferToDevice();
}

void MainWindow::slotSyncVkToEditor()
{
    qDebug() << "slotSyncVkToEditor called";
    beginSync();
    slotRequestPreset(deviceEditBuffer);
}

// The device's preset becomes a new library preset: the name first, then the request, and
// what arrives is saved (slotPresetProcessed). Cancel asks for nothing and saves nothing.
void MainWindow::slotSyncVkToEditorNewPreset()
{
    qDebug() << "slotSyncVkToEditorNewPreset called, setting JSONLoading = true";
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    newPresetName.clear();
    PresetNameDialog dialog(this);
    if (!connect(&dialog, SIGNAL(signalSaveNewPreset(QString)), this, SLOT(slotKeepNewPresetName(QString))))
        qWarning() << "MainWindow: the preset-name dialog is not wired";
    dialog.exec();
    presetManager->JSONLoading = false;
    qDebug() << "setting JSONLoading = false)";
    if (newPresetName.isEmpty())
        return;
    slotSyncVkToEditor();
}

void MainWindow::slotKeepNewPresetName(QString name)
{
    newPresetName = name;
}

void MainWindow::slotRequestPreset(uchar preset)
{
    uchar message[sizeof presetRequestMessage];
    std::copy(std::begin(presetRequestMessage), std::end(presetRequestMessage), message);
    message[presetNumberByte] = preset;
    deviceManager->slotSendSysEx(message, int(sizeof message));
}

void MainWindow::slotLoadPresetSlot(QAction *action)
{
    const QString name = action ? action->objectName() : QString();
    qDebug().noquote() << "slotLoadPresetSlot called - menuItem: " << name;
    static const QStringList slotNames{QStringLiteral("loadPresetSlotA"), QStringLiteral("loadPresetSlotB"),
                                   QStringLiteral("loadPresetSlotC"), QStringLiteral("loadPresetSlotD")};
    const int slot = slotNames.indexOf(name);
    if (slot < 0 || !deviceLinked)
        return;
    // The answer must find the decoder waiting for it.
    makeSysExHook();
    slotRequestPreset(uchar(slot));
}

// The codec has decoded the device's preset into the edit buffer. It is shown, not stored:
// the selected library preset keeps what it holds, and the preset counts as no edit.
void MainWindow::slotPresetProcessed(uchar presetNum)
{
    qDebug() << "slotPresetProcessed called, presetNum: " << presetNum;
    slotUpdateParametersUi(presetManager->editBuffer);
    presetManager->presetReceivedFlag = false;
    if (!newPresetName.isEmpty() && presetNum == deviceEditBuffer) {
        const QString name = newPresetName;
        newPresetName.clear();
        presetManager->slotSaveEditBufferToLibrary(name);
    }
}
