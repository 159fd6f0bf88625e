// Synchronisation: the sync dialog's three roads, reading the device's preset slots, and
// showing a preset that arrives from the device.
#include "mainwindow.h"

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "presetnamedialog.h"
#include "sysexencdecode.h"
#include "syncvelkoradialog.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QLineEdit>
#include <QTimer>

namespace {

// Asks the device for one preset: byte 16 is the slot (0 to 3) or 0x63 for its edit buffer.
const uchar presetRequestMessage[25] = {0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19, 0x00, 0x01, 0x00,
                                        0x02, 0x50, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
constexpr int presetNumberByte = 16;
constexpr uchar deviceEditBuffer = 0x63;
// As long as a request for the global settings is waited for.
constexpr int presetReplyTimeoutMs = 3000;

} // namespace

void MainWindow::makeSysExHook()
{
    // Every receiver goes first, so that each reply is decoded once.
    dropSysExHook();
    if (!connect(deviceManager, SIGNAL(signalRxSysExBA(QByteArray)), this, SLOT(slotDeviceSysEx(QByteArray))))
        qWarning() << "MainWindow: the device's replies reach no decoder";
}

// Whatever was asked of the device before is no longer waited for.
void MainWindow::dropSysExHook()
{
    disconnect(deviceManager, SIGNAL(signalRxSysExBA(QByteArray)), nullptr, nullptr);
    endPresetRequest(QStringLiteral("the device's replies are no longer read"));
    heldReplies.clear();
}

// Ending no request changes nothing: the preset being taken keeps its name meanwhile.
QString MainWindow::endPresetRequest(const QString &why)
{
    if (awaitedPreset < 0)
        return QString();
    qInfo().noquote() << "Velkora: the request for preset" << awaitedPreset << "ended:" << why;
    presetRequestTimer->stop();
    awaitedPreset = -1;
    const QString name = newPresetName;
    newPresetName.clear();
    return name;
}

void MainWindow::slotPresetRequestTimedOut()
{
    if (awaitedPreset < 0)
        return;
    endPresetRequest(QStringLiteral("no answer"));
    reportToUser(QStringLiteral("The Velkora did not answer the request for its preset."));
}

// What the answer would have replaced is the user's now.
void MainWindow::slotPresetsChangedByUser()
{
    endPresetRequest(QStringLiteral("withdrawn by the user's change"));
}

// A preset reply replaces the edit buffer, so it is taken only as the answer the editor waits
// for, and only once no question is open: the answer decides what the reply lands on, or that
// the request is withdrawn. Anything else the device sends goes to the codec as it comes.
void MainWindow::slotDeviceSysEx(QByteArray message)
{
    const int slot = SysExEncDecode::presetReplySlot(message);
    if (slot < 0) {
        sysExCodec->slotProcessSysEx(message);
        return;
    }
    if (questionOpen() || !heldReplies.isEmpty()) {
        qDebug() << "preset reply for" << slot << "held until the open question is answered";
        heldReplies << message;
        // The device has answered in time; the answer is judged when taken.
        if (slot == awaitedPreset && presetRequestTimer)
            presetRequestTimer->stop();
        waitForQuestionsToClose();
        return;
    }
    // A value being typed is the user's: it stays as typed, to be taken when finished.
    if (slot == awaitedPreset && presetManager->valueBeingTyped())
        endPresetRequest(QStringLiteral("withdrawn: a value is being typed"));
    if (slot != awaitedPreset) {
        qInfo() << "Velkora: preset reply for" << slot << "dropped: the editor waits for"
                << (awaitedPreset < 0 ? QStringLiteral("none") : QString::number(awaitedPreset));
        return;
    }
    // Taken: the request ends, and road 3's name goes with the preset it names.
    newPresetName = endPresetRequest(QStringLiteral("answered"));
    sysExCodec->slotProcessSysEx(message);
    newPresetName.clear();
}

bool MainWindow::questionOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

void MainWindow::waitForQuestionsToClose()
{
    if (!questionsClosedTimer) {
        questionsClosedTimer = new QTimer(this);
        questionsClosedTimer->setInterval(50);
        if (!connect(questionsClosedTimer, SIGNAL(timeout()), this, SLOT(slotCheckQuestionsClosed())))
            qWarning() << "MainWindow: nothing waits for the questions to close";
    }
    questionsClosedTimer->start();
}

// The question may be closing inside its own loop, its answer not yet finished: what waits is
// taken on the next turn of the loop that ran it.
void MainWindow::slotCheckQuestionsClosed()
{
    if (questionOpen())
        return;
    questionsClosedTimer->stop();
    QTimer::singleShot(0, this, SLOT(slotAfterQuestions()));
}

void MainWindow::slotAfterQuestions()
{
    while (!heldReplies.isEmpty()) {
        if (questionOpen()) {
            waitForQuestionsToClose();
            return;
        }
        const QByteArray reply = heldReplies.takeFirst();
        // Taken as if it came now; a reply after it waits its turn.
        const QList<QByteArray> later = heldReplies;
        heldReplies.clear();
        slotDeviceSysEx(reply);
        heldReplies = later + heldReplies;
    }
    if (!syncOfferWaiting)
        return;
    if (questionOpen()) {
        waitForQuestionsToClose();
        return;
    }
    syncOfferWaiting = false;
    // Offered once per link; a link lost meanwhile withdrew it.
    if (!presetManager->syncFlag && !syncDialog->isVisible())
        slotSyncVelkoraDialog();
}

void MainWindow::slotSyncVelkoraDialog()
{
    qDebug() << "slotSyncVelkoraDialog called";
    syncOfferedOnLink = linkGeneration;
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
    keptNewPresetName.clear();
    // A global-settings window left open over a relink, or a change made while the device could
    // not take it, needs this device's settings first.
    readGlobalsAfterLink();
}

void MainWindow::slotSyncEditorToVk()
{
    qDebug() << "slotSyncEditorToVk called";
    beginSync();
    presetManager->slotSyncEditBufferToDevice();
}

// A road belongs to the link it was chosen on. When that link went while the road's question
// was open, the answer still counts for the editor's side but the road ends there: a device
// linked again is offered the sync dialog once the questions are answered.
bool MainWindow::linkLostSince(int link)
{
    if (link == linkGeneration)
        return false;
    qInfo() << "Velkora: the link a sync road was chosen on went while its question was open; the road ends";
    if (deviceLinked && !presetManager->syncFlag) {
        syncOfferWaiting = true;
        waitForQuestionsToClose();
    }
    return true;
}

void MainWindow::slotSyncVkToEditor()
{
    qDebug() << "slotSyncVkToEditor called";
    beginSync();
    const int link = linkGeneration;
    // The device's preset lands in the selected preset: its unsaved edits are settled first, as
    // a switch settles them. Cancel keeps them and asks the device for nothing.
    const bool settled = settleEditsBeforeDevicePreset();
    if (linkLostSince(link) || !settled)
        return;
    slotRequestPreset(deviceEditBuffer);
}

// The device's preset becomes a new library preset: the preset left is settled as a switch
// settles it, then the name, then the request; what arrives is saved (slotPresetProcessed).
// Without a name the device's edit buffer is read all the same, as road 2 reads it.
void MainWindow::slotSyncVkToEditorNewPreset()
{
    qDebug() << "slotSyncVkToEditorNewPreset called";
    const QString typedBefore = keptNewPresetName;
    beginSync();
    const int link = linkGeneration;
    const bool settled = settleEditsBeforeDevicePreset();
    if (linkLostSince(link) || !settled)
        return;
    PresetNameDialog dialog(this);
    dialog.nameEdit->setText(typedBefore);
    if (!connect(&dialog, SIGNAL(signalSaveNewPreset(QString)), this, SLOT(slotKeepNewPresetName(QString))))
        qWarning() << "MainWindow: the preset-name dialog is not wired";
    qDebug() << "setting JSONLoading = true";
    presetManager->JSONLoading = true;
    dialog.exec();
    presetManager->JSONLoading = false;
    qDebug() << "setting JSONLoading = false)";
    if (linkLostSince(link)) {
        // The name is the user's: the road offered again asks it with this name typed.
        keptNewPresetName = newPresetName;
        newPresetName.clear();
        return;
    }
    slotRequestPreset(deviceEditBuffer);
}

// However the sync dialog closes, a road, Escape or its close button, the editor's edits reach
// the device from then on; a road has already done so, a lost link closes it unlinked.
void MainWindow::slotSyncDialogClosed()
{
    // A dialog offered on a link since lost closes for that link only: the device linked again
    // is offered the dialog anew.
    if (!deviceLinked || presetManager->syncFlag || syncOfferedOnLink != linkGeneration)
        return;
    qDebug() << "sync dialog closed without a road: edits go to the device from now on";
    beginSync();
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
    // Its answer is the one preset reply taken from now on, for a while.
    awaitedPreset = preset;
    if (!presetRequestTimer) {
        presetRequestTimer = new QTimer(this);
        presetRequestTimer->setSingleShot(true);
        presetRequestTimer->setInterval(presetReplyTimeoutMs);
        if (!connect(presetRequestTimer, SIGNAL(timeout()), this, SLOT(slotPresetRequestTimedOut())))
            qWarning() << "MainWindow: a preset request would wait for ever";
    }
    presetRequestTimer->start();
    deviceManager->slotSendSysEx(message, int(sizeof message));
}

void MainWindow::slotLoadPresetSlot(QAction *action)
{
    const QString name = action ? action->objectName() : QString();
    qDebug().noquote() << "slotLoadPresetSlot called - menuItem: " << name;
    static const QStringList slotNames{QStringLiteral("loadPresetSlotA"), QStringLiteral("loadPresetSlotB"),
                                   QStringLiteral("loadPresetSlotC"), QStringLiteral("loadPresetSlotD")};
    const int slot = slotNames.indexOf(name);
    if (slot < 0 || !deviceTakesCommands())
        return;
    const int link = linkGeneration;
    // A device that went while the question was open is not the one asked.
    if (!settleEditsBeforeDevicePreset() || link != linkGeneration || !deviceTakesCommands())
        return;
    // The answer must find the decoder waiting for it.
    makeSysExHook();
    slotRequestPreset(uchar(slot));
}

// The codec has decoded the device's preset into the edit buffer. Road 3 keeps it as a new
// library preset; otherwise it is an unsaved edit of the selected preset, kept, reverted or
// saved as any edit is. A slot's preset then goes to the device's edit buffer once, so that
// the device plays what is shown; the edit buffer's own preset is already there.
void MainWindow::slotPresetProcessed(uchar presetNum)
{
    qDebug() << "slotPresetProcessed called, presetNum: " << presetNum;
    slotUpdateParametersUi(presetManager->editBuffer);
    // The controller pane shows the received values too, or an edit there would write the
    // previous preset's back.
    slotUpdateControllerLayerHighlightUi(presetManager->selections);
    bool kept = false;
    if (!newPresetName.isEmpty() && presetNum == deviceEditBuffer) {
        const QString name = newPresetName;
        newPresetName.clear();
        // A failed save has been reported; the preset is then kept as an edit, not lost.
        kept = presetManager->slotSaveEditBufferToLibrary(name);
    }
    // With no library preset selected the edit buffer alone holds it.
    if (!kept && presetManager->selectedPresetIndex >= 0)
        presetManager->slotApplyEdit(QVariantMap());
    presetManager->presetReceivedFlag = false;
    if (presetNum != deviceEditBuffer)
        presetManager->slotSyncEditBufferToDevice();
}
