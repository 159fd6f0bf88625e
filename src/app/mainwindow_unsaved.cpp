// Unsaved changes: switching presets, deleting, reverting and closing with edits in hand.
#include "mainwindow.h"

#include "presetmanager.h"
#include "questiondialog.h"
#include "sendpresetsdialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

namespace {
const QSize questionSize(300, 100);
const QRect questionLabel(0, 10, 300, 50);
const QString switchStyle = QStringLiteral("QWidget{background: rgba(100,100,100, 255); border-color:black; border:5px}");
const QString closingStyle = QStringLiteral("QWidget{background: rgba(120,120,120, 255);}");
}

// The list entry of the preset being edited, as the list shows it.
QString MainWindow::editedPresetEntryText() const
{
    const QListWidgetItem *item = presetLibraryList ? presetLibraryList->item(presetManager->selectedPresetIndex) : nullptr;
    return item ? item->text() : QString();
}

// The question asked before unsaved edits are replaced or the window closes; Cancel only
// closes it. Whatever the answer, the user has decided about the edits: a preset still awaited
// from the device would now land on what they chose, so it is no longer taken.
void MainWindow::askSaveChanges(const QString &style, QObject *receiver, const char *discardSlot, const char *saveSlot)
{
    QuestionDialog dialog(this, questionSize, style);
    // Edits that belong to no library preset can only be kept as a new one.
    dialog.addLabel(presetManager->selectedPresetIndex >= 0
                        ? QStringLiteral("Save Changes to %1?").arg(editedPresetEntryText())
                        : QStringLiteral("Save Changes as a New Preset?"),
                    questionLabel);
    dialog.addButton(QStringLiteral("Don't Save"), blueButtonStyle, QPoint(10, 60), receiver, discardSlot);
    dialog.addButton(QStringLiteral("Cancel"), grayButtonStyle, QPoint(140, 60));
    // Return, Enter and Space keep the edits: only a deliberate click throws them away.
    QPushButton *save = dialog.addButton(QStringLiteral("Save"), blueButtonStyle, QPoint(220, 60), receiver, saveSlot);
    save->setDefault(true);
    save->setFocus();
    dialog.exec();
    endPresetRequest(QStringLiteral("withdrawn: the user answered a question about the edits"));
}

void MainWindow::slotUnsavedChangesDialog(QListWidgetItem *newPresetItem)
{
    if (!newPresetItem || newPresetItem->listWidget() != presetLibraryList)
        return;
    pendingRow = presetLibraryList->row(newPresetItem);
    qDebug() << "slotUnsavedChangesDialog called";
    askSaveChanges(switchStyle, this, SLOT(slotDiscardButton()), SLOT(slotSaveButton()));
    pendingRow = -1;
}

// An import over unsaved edits: the preset library holds the preset read until the answer.
void MainWindow::slotUnsavedChangesBeforeImport()
{
    qDebug() << "slotUnsavedChangesBeforeImport called";
    askSaveChanges(switchStyle, presetManager, SLOT(slotDiscardThenImport()), SLOT(slotSaveThenImport()));
}

void MainWindow::slotDiscardButton()
{
    presetManager->JSONLoading = true;
    presetManager->discardEdits();
    presetManager->slotLoadLibraryPresetIntoEditBuffer(presetLibraryList->item(pendingRow));
}

void MainWindow::slotSaveButton()
{
    presetManager->JSONLoading = true;
    presetManager->slotSaveThenLoadPreset(presetLibraryList->item(pendingRow));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    presetManager->commitTypedValue();
    if (!presetManager->dirty) {
        event->accept();
        return;
    }
    pendingCloseEvent = event;
    qDebug() << "slotCloseEvent called";
    // Refused unless an answer lets the window go.
    event->ignore();
    askSaveChanges(closingStyle, this, SLOT(slotDiscardAndCloseEditor()), SLOT(slotSaveAndCloseEditor()));
    pendingCloseEvent = nullptr;
}

void MainWindow::slotDiscardAndCloseEditor()
{
    presetManager->JSONLoading = true;
    presetManager->discardEdits();
    if (pendingCloseEvent)
        pendingCloseEvent->accept();
}

void MainWindow::slotSaveAndCloseEditor()
{
    presetManager->JSONLoading = true;
    // The File menu's Save, with its offer to send; edits of no library preset become a new one.
    presetManager->slotSaveSelectedPreset();
    presetManager->JSONLoading = false;
    // A save that failed, or a new preset left unnamed, keeps the window and the edits.
    if (pendingCloseEvent && !presetManager->dirty)
        pendingCloseEvent->accept();
}

void MainWindow::slotDeletePresetQuery()
{
    qDebug() << "delete preset query called";
    QuestionDialog dialog(this, questionSize, closingStyle);
    // The row the user highlighted; the typed value is then taken as the edited preset's edit.
    const int row = presetLibraryList ? presetLibraryList->currentRow() : -1;
    presetManager->commitTypedValue();
    if (row < 0) {
        dialog.addLabel(QStringLiteral("No Preset Selected"), QRect(35, 20, 0, 0));
        dialog.addButton(QStringLiteral("Cancel"), grayButtonStyle, QPoint(120, 60));
        dialog.exec();
        return;
    }
    const QVariantMap preset =
        presetManager->jsonMasterMapEDITABLE.value(presetManager->slotGetPresetNameFromIndex(row)).toMap();
    dialog.addLabel(QStringLiteral("Are you sure you want to delete the preset:\n\"%1\"?")
                        .arg(preset.value(QStringLiteral("Preset_Name")).toString()),
                    questionLabel);
    dialog.addButton(QStringLiteral("Cancel"), grayButtonStyle, QPoint(80, 60));
    // The preset named is the one removed.
    presetManager->highlightedPresetIndex = row;
    dialog.addButton(QStringLiteral("Delete"), blueButtonStyle, QPoint(160, 60), presetManager,
                     SLOT(slotDeletePreset()))
        ->setFocus();
    dialog.exec();
}

void MainWindow::slotRevertPreset()
{
    // Edits of no library preset have no saved copy to go back to.
    if (presetManager->selectedPresetIndex < 0)
        return;
    presetManager->commitTypedValue();
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    presetManager->JSONLoading = false;
    presetManager->slotSyncEditBufferToDevice();
}

void MainWindow::slotSendPresetsToBoardDialog(QString presetName)
{
    if (!deviceTakesCommands() || settings->value(QStringLiteral("hideSendPresets"), 0).toInt() == 1)
        return;
    SendPresetsDialog dialog(this, presetName, presetManager);
    dialog.exec();
}

// The device's preset is about to replace unsaved edits: the question a switch asks (an import's
// when no library preset is selected), and its answers as they give them. Nothing goes to the
// device meanwhile.
bool MainWindow::settleEditsBeforeDevicePreset()
{
    presetManager->commitTypedValue();
    if (!presetManager->dirty)
        return true;
    if (!settings->value(QStringLiteral("unsavedWarningsEnabled"), false).toBool()) {
        slotDiscardBeforeDevicePreset();
        return true;
    }
    qDebug() << "unsaved edits before the device's preset";
    askSaveChanges(switchStyle, this, SLOT(slotDiscardBeforeDevicePreset()), SLOT(slotSaveBeforeDevicePreset()));
    // Cancel, Escape or a save that failed leave the edits where they are.
    return !presetManager->dirty;
}

void MainWindow::slotDiscardBeforeDevicePreset()
{
    presetManager->discardEdits();
}

void MainWindow::slotSaveBeforeDevicePreset()
{
    presetManager->saveEdits();
}
