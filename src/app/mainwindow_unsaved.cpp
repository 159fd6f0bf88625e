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
}

// The list entry of the preset being edited, as the list shows it.
QString MainWindow::editedPresetEntryText() const
{
    const QListWidgetItem *item = presetLibraryList ? presetLibraryList->item(presetManager->selectedPresetIndex) : nullptr;
    return item ? item->text() : QString();
}

// The question a switch asks before unsaved edits are replaced; Cancel only closes it.
void MainWindow::askSaveChanges(QObject *receiver, const char *discardSlot, const char *saveSlot)
{
    QuestionDialog dialog(this, questionSize,
                          QStringLiteral("QWidget{background: rgba(100,100,100, 255); border-color:black; border:5px}"));
    // Edits that belong to no library preset can only be kept as a new one.
    dialog.addLabel(presetManager->selectedPresetIndex >= 0
                        ? QStringLiteral("Save Changes to %1?").arg(editedPresetEntryText())
                        : QStringLiteral("Save Changes as a New Preset?"),
                    questionLabel);
    dialog.addButton(QStringLiteral("Don't Save"), blueButtonStyle, QPoint(10, 60), receiver, discardSlot);
    dialog.addButton(QStringLiteral("Cancel"), grayButtonStyle, QPoint(140, 60));
    dialog.addButton(QStringLiteral("Save"), blueButtonStyle, QPoint(220, 60), receiver, saveSlot);
    dialog.exec();
}

void MainWindow::slotUnsavedChangesDialog(QListWidgetItem *newPresetItem)
{
    if (!newPresetItem)
        return;
    pendingItem = newPresetItem;
    qDebug() << "slotUnsavedChangesDialog called";
    askSaveChanges(this, SLOT(slotDiscardButton()), SLOT(slotSaveButton()));
    pendingItem = nullptr;
}

// An import over unsaved edits: the preset library holds the preset read until the answer.
void MainWindow::slotUnsavedChangesBeforeImport()
{
    qDebug() << "slotUnsavedChangesBeforeImport called";
    askSaveChanges(presetManager, SLOT(slotDiscardThenImport()), SLOT(slotSaveThenImport()));
}

void MainWindow::slotDiscardButton()
{
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    presetManager->slotLoadLibraryPresetIntoEditBuffer(pendingItem);
}

void MainWindow::slotSaveButton()
{
    presetManager->JSONLoading = true;
    presetManager->slotSaveThenLoadPreset(pendingItem);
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
    const bool selected = presetManager->selectedPresetIndex >= 0;
    QuestionDialog dialog(this, questionSize, QStringLiteral("QWidget{background: rgba(120,120,120, 255);}"));
    // Edits that belong to no library preset can only be kept as a new one.
    dialog.addLabel(selected ? QStringLiteral("Save Changes to %1?").arg(editedPresetEntryText())
                             : QStringLiteral("Save Changes as a New Preset?"),
                    questionLabel);
    dialog.addButton(QStringLiteral("Don't Save"), blueButtonStyle, QPoint(10, 60), this,
                     SLOT(slotDiscardAndCloseEditor()));
    dialog.addButton(QStringLiteral("Cancel"), grayButtonStyle, QPoint(140, 60));
    dialog.addButton(QStringLiteral("Save"), blueButtonStyle, QPoint(220, 60), this,
                     SLOT(slotSaveAndCloseEditor()));
    dialog.exec();
    pendingCloseEvent = nullptr;
}

void MainWindow::slotDiscardAndCloseEditor()
{
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    if (pendingCloseEvent)
        pendingCloseEvent->accept();
}

void MainWindow::slotSaveAndCloseEditor()
{
    presetManager->JSONLoading = true;
    if (presetManager->selectedPresetIndex >= 0)
        presetManager->slotSaveSelectedPreset();
    else
        presetManager->slotSaveNewPreset();
    presetManager->JSONLoading = false;
    // A save that failed, or a new preset left unnamed, keeps the window and the edits.
    if (pendingCloseEvent && !presetManager->dirty)
        pendingCloseEvent->accept();
}

void MainWindow::slotDeletePresetQuery()
{
    qDebug() << "delete preset query called";
    QuestionDialog dialog(this, questionSize, QStringLiteral("QWidget{background: rgba(120,120,120, 255);}"));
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
    presetManager->commitTypedValue();
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    presetManager->JSONLoading = false;
    presetManager->slotSyncEditBufferToDevice();
}

void MainWindow::slotSendPresetsToBoardDialog(QString presetName)
{
    if (!deviceLinked || settings->value(QStringLiteral("hideSendPresets"), 0).toInt() == 1)
        return;
    SendPresetsDialog dialog(this, presetName, presetManager);
    dialog.exec();
}

// The device's preset is about to replace the selected preset's unsaved edits: the question a
// switch asks, and its answers as a switch gives them. Nothing goes to the device meanwhile.
bool MainWindow::settleEditsBeforeDevicePreset()
{
    if (!presetManager->dirty || presetManager->selectedPresetIndex < 0)
        return true;
    if (!settings->value(QStringLiteral("unsavedWarningsEnabled"), false).toBool()) {
        slotDiscardBeforeDevicePreset();
        return true;
    }
    qDebug() << "unsaved edits before the device's preset";
    askSaveChanges(this, SLOT(slotDiscardBeforeDevicePreset()), SLOT(slotSaveBeforeDevicePreset()));
    // Cancel, Escape or a save that failed leave the edits where they are.
    return !presetManager->dirty;
}

void MainWindow::slotDiscardBeforeDevicePreset()
{
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    presetManager->JSONLoading = false;
}

void MainWindow::slotSaveBeforeDevicePreset()
{
    const ParamMap preset =
        presetManager->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(presetManager->selectedPresetIndex)).toMap();
    // A failed write has been reported and leaves the preset edited.
    if (!presetManager->slotWritePresetToJSON(preset, 1))
        return;
    presetManager->JSONLoading = true;
    slotUpdateLibraryPresetsListUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
    presetManager->JSONLoading = false;
}
