#include "presetmanager.h"
#include "presetnamedialog.h"

#include <QDebug>
#include <QListWidget>
#include <QSettings>

namespace {

// The row of an item its list still holds, -1 otherwise.
int rowOf(QListWidgetItem *item)
{
    if (!item || !item->listWidget())
        return -1;
    return item->listWidget()->row(item);
}

} // namespace

void PresetManager::refreshEditorFromEditBuffer(LibraryListAction action)
{
    emit signalUpdateParameterUi(editBuffer);
    emit signalControlLayerSelectedComponents(selections);
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(action), 0);
}

void PresetManager::slotSaveSelectedPreset()
{
    commitTypedValue();
    // Edits of no library preset can be kept only as a new one, named as New Preset names it.
    if (selectedPresetIndex == -1) {
        if (dirty)
            saveEdits();
        return;
    }
    const ParamMap preset = jsonMasterMapEDITABLE.value(libraryKey(selectedPresetIndex)).toMap();
    // A failed write has been reported; the edits stay marked as unsaved.
    if (!slotWritePresetToJSON(preset, 1))
        return;
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
    emit signalSendPresetsToBoardDialog(preset.value(QStringLiteral("Preset_Name")).toString());
    dirty = false;
}

void PresetManager::slotRevertSelectedPreset()
{
    const QString key = libraryKey(selectedPresetIndex);
    if (selectedPresetIndex == -1 || !jsonMasterMap.contains(key)) {
        dirty = false;
        return;
    }
    jsonMasterMapEDITABLE.insert(key, jsonMasterMap.value(key));
    editBuffer = jsonMasterMapEDITABLE.value(key).toMap();
    // The list marks the edited presets from the flag: clear before it hears of the revert.
    dirty = false;
    refreshEditorFromEditBuffer(LibraryListAction::LoadPreset);
    emit signalPresetsChangedByUser();
    slotSyncEditBufferToDevice();
}

void PresetManager::slotSaveNewPreset()
{
    commitTypedValue();
    PresetNameDialog dialog(parentWidget() ? parentWidget() : this);
    if (!connect(&dialog, SIGNAL(signalSaveNewPreset(QString)), this,
                 SLOT(slotSaveEditBufferToLibrary(QString))))
        qWarning() << "PresetManager: the preset-name dialog is not wired";
    dialog.exec();
}

bool PresetManager::slotSaveEditBufferToLibrary(QString presetName)
{
    const ParamMap previous = editBuffer;
    editBuffer.insert(QStringLiteral("Preset_Name"), presetName);
    const int n = jsonMasterMapEDITABLE.size();
    if (!slotWritePresetToJSON(editBuffer, 0)) {
        // Nothing was added: the edit buffer goes on naming what it named.
        editBuffer = previous;
        return false;
    }
    // The edit buffer, edits and all, is now the new preset: the preset it was taken from
    // keeps what it saved, so no edit stays behind in it unseen.
    const QString left = libraryKey(selectedPresetIndex);
    if (selectedPresetIndex >= 0 && jsonMasterMap.contains(left))
        jsonMasterMapEDITABLE.insert(left, jsonMasterMap.value(left));
    jsonMasterMapEDITABLE.insert(libraryKey(n), editBuffer);
    selectedPresetIndex = n;
    emit signalUpdateLibraryPresetsUi(jsonMasterMapEDITABLE, int(LibraryListAction::CreatePreset), 0);
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
    dirty = false;
    emit signalPresetsChangedByUser();
    return true;
}

bool PresetManager::saveEdits()
{
    commitTypedValue();
    const bool loading = JSONLoading;
    JSONLoading = true;
    bool saved = false;
    if (selectedPresetIndex < 0) {
        slotSaveNewPreset();
        saved = !dirty;
    } else {
        saved = slotWritePresetToJSON(jsonMasterMapEDITABLE.value(libraryKey(selectedPresetIndex)).toMap(), 1);
        // Whatever follows, the list shows the preset saved.
        if (saved)
            emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
    }
    JSONLoading = loading;
    return saved;
}

void PresetManager::discardEdits()
{
    const bool loading = JSONLoading;
    JSONLoading = true;
    slotRevertSelectedPreset();
    JSONLoading = loading;
}

void PresetManager::slotSaveThenLoadPreset(QListWidgetItem *selectedItem)
{
    // Loading now would revert the edits that could not be saved.
    if (selectedPresetIndex != -1 && !saveEdits()) {
        JSONLoading = false;
        return;
    }
    slotLoadLibraryPresetIntoEditBuffer(selectedItem);
}

void PresetManager::slotLoadLibraryPresetIntoEditBuffer(QListWidgetItem *selectedItem)
{
    commitTypedValue();
    if (presetSettings->value(QStringLiteral("unsavedWarningsEnabled"), false).toBool() && dirty) {
        emit signalCallUnsavedChangesDialog(selectedItem);
        return;
    }
    const int row = rowOf(selectedItem);
    if (row < 0 || !jsonMasterMapEDITABLE.contains(libraryKey(row))) {
        // Callers set JSONLoading for the load to clear; none follows.
        JSONLoading = false;
        return;
    }
    JSONLoading = true;
    slotRevertSelectedPreset();
    selectedPresetIndex = row;
    editBuffer = jsonMasterMapEDITABLE.value(libraryKey(row)).toMap();
    dirty = false;
    refreshEditorFromEditBuffer(LibraryListAction::LoadPreset);
    emit signalPresetsChangedByUser();
    JSONLoading = false;
    slotSyncEditBufferToDevice();
}

void PresetManager::slotDeletePreset()
{
    const int removed = highlightedPresetIndex;
    if (removed < 0 || !jsonMasterMapEDITABLE.contains(libraryKey(removed))) {
        qDebug() << "Delete: no library preset at row" << removed;
        return;
    }
    if (!slotRemovePresetFromJSON(removed))
        return;
    jsonMasterMapEDITABLE = withoutPreset(jsonMasterMapEDITABLE, removed);
    emit signalPresetsChangedByUser();

    // The library list moves the device-slot settings past the row that
    // selectedPresetIndex names; name the removed row while it does.
    const int selectedBefore = selectedPresetIndex;
    selectedPresetIndex = removed;
    emit signalUpdateLibraryPresetsUi(jsonMasterMapEDITABLE, int(LibraryListAction::DeletePreset), 0);

    const int count = jsonMasterMapEDITABLE.size();
    if (selectedBefore != removed) {
        selectedPresetIndex = selectedBefore > removed ? selectedBefore - 1 : selectedBefore;
        emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
        return;
    }

    // The edit buffer held the removed preset: it now shows the one that took
    // its place, so no later edit can carry the removed preset into another.
    selectedPresetIndex = qMin(removed, count - 1);
    if (selectedPresetIndex < 0) {
        emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);
        return;
    }
    JSONLoading = true;
    editBuffer = jsonMasterMapEDITABLE.value(libraryKey(selectedPresetIndex)).toMap();
    dirty = false;
    refreshEditorFromEditBuffer(LibraryListAction::LoadPreset);
    JSONLoading = false;
    slotSyncEditBufferToDevice();
}

QList<int> PresetManager::slotCheckPresetEdits()
{
    QList<int> edited;
    for (int i = 0; i < jsonMasterMap.size(); ++i) {
        if (presetHasUnsavedEdits(i))
            edited.append(i);
    }
    return edited;
}

bool PresetManager::presetHasUnsavedEdits(int index) const
{
    const QString key = libraryKey(index);
    // Copies share their data until one is edited: an untouched preset compares at once.
    return index >= 0 && jsonMasterMapEDITABLE.contains(key)
        && jsonMasterMapEDITABLE.value(key).toMap() != jsonMasterMap.value(key).toMap();
}

void PresetManager::slotUpdateHighlightedPreset(QListWidgetItem *item)
{
    highlightedPresetIndex = rowOf(item);
}
