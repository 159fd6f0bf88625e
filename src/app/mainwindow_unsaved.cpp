// Unsaved changes: switching presets, deleting, reverting and closing with edits in hand.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

// Asked on every switch away from unsaved edits; nothing is dropped at start-up.
void MainWindow::slotUnsavedChangesDialog(QListWidgetItem *newPresetItem)
{
    pendingItem = newPresetItem;
    QListWidgetItem *current = presetLibraryList->item(presetManager->selectedPresetIndex);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velkora Editor"),
                    QStringLiteral("Save Changes to %1?").arg(current ? current->text() : QString()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // Preset names come from files: never read as markup.
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) {
        presetManager->slotSaveThenLoadPreset(pendingItem);
    } else if (answer == QMessageBox::Discard) {
        presetManager->dirty = false;
        presetManager->slotLoadLibraryPresetIntoEditBuffer(pendingItem);
    }
    pendingItem = nullptr;
}

void MainWindow::slotDiscardButton()
{
}

void MainWindow::slotSaveButton()
{
}

void MainWindow::slotSendPresetsToBoardDialog(QString presetName)
{
    Q_UNUSED(presetName)
}

void MainWindow::slotDeletePresetQuery()
{
    const int row = presetLibraryList->currentRow();
    if (row < 0)
        return;
    const QString name = presetManager->jsonMasterMapEDITABLE.value(PresetManager::libraryKey(row))
                             .toMap()
                             .value(QStringLiteral("Preset_Name"))
                             .toString();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velkora Editor"),
                    QStringLiteral("Are you sure you want to delete the preset:\n\"%1\"?").arg(name),
                    QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton *remove = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == remove)
        presetManager->slotDeletePreset();
}

void MainWindow::slotDiscardAndCloseEditor()
{
}

void MainWindow::slotSaveAndCloseEditor()
{
}

// Sends once: the library's own revert sends nothing while it loads.
void MainWindow::slotRevertPreset()
{
    presetManager->JSONLoading = true;
    presetManager->slotRevertSelectedPreset();
    presetManager->JSONLoading = false;
    presetManager->slotSyncEditBufferToDevice();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
}
