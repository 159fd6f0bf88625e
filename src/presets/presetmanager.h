#pragma once

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QAbstractSpinBox;
class QFile;
class QListWidgetItem;
class QSettings;

using ParamMap = QVariantMap;

// Registers the factory presets compiled into this library. The preset library
// calls it itself; call it before reading ":factorypresets/..." without one.
void initPresetResources();

// What the library list is told through signalUpdateLibraryPresetsUi.
enum class LibraryListAction : int {
    DeletePreset = 0,
    CreatePreset = 1,
    SlotAssigned = 3,
    PresetEdited = 4,
    LoadPreset = 5,
};

// Every preset the editor knows: the defaults, the library (saved and working
// copies, the saved one always equal to the library file), the edit buffer and
// the controller-key selection.
class PresetManager : public QWidget
{
    Q_OBJECT
public:
    explicit PresetManager(QWidget *parent = nullptr);
    ~PresetManager() override;

    // Where the library lives: the per-user data directory.
    static QString libraryFilePath();
    // The start folder of the preset-file dialogs when none is stored:
    // the Desktop, or the home directory where there is none; ends in "/".
    static QString defaultPresetDirectory();
    // The folder that "default_dir" names, ending in "/": the folder itself, or for the file path
    // that earlier versions stored there, that file's folder; empty when no such folder exists.
    static QString storedPresetFolder(const QString &stored);
    // "Preset_" and the position, three digits at least.
    static QString libraryKey(int i);
    // The working copy of the preset at index differs from what is saved.
    bool presetHasUnsavedEdits(int index) const;
    // The position a library key names, -1 for anything else.
    static int libraryIndex(const QString &key);

    // The spin boxes below area now show what the program set: leaving one unchanged is no edit.
    void noteShownValues(const QWidget *area);
    // A value being typed into the focused parameter field is taken as the edit it is, as if
    // the field were left; called first by whatever saves, replaces or discards the edits.
    void commitTypedValue();
    // The focused parameter field holds a value being typed: other than it last showed, or not
    // yet a value at all.
    bool valueBeingTyped() const;
    // Unsaved edits kept before something replaces them (a switch, an import, the device's preset,
    // closing): the selected preset's working copy written to the library and the list told, or
    // with no preset selected a new preset under the name the user gives. Nothing is sent. False
    // when the edits stay unsaved (a failed write, reported; no name given).
    bool saveEdits();
    // Unsaved edits dropped before something replaces them: the selected preset reverted,
    // nothing sent.
    void discardEdits();

    ParamMap defaultParamMap;
    QStringList specialParamNames;
    QStringList selections;
    std::unique_ptr<QFile> libraryFile;
    QVariantMap jsonMasterMap;
    QVariantMap jsonMasterMapEDITABLE;
    ParamMap editBuffer;
    int selectedPresetIndex = -1;
    int highlightedPresetIndex = -1;
    bool controllerPaneLoading = false;
    bool multiSelect = false;
    bool presetReceivedFlag = false;
    bool JSONLoading = false;
    bool syncFlag = false;
    bool dirty = false;
    std::unique_ptr<QSettings> presetSettings;

signals:
    void signalUpdateParameterUi(QVariantMap preset);
    void signalUpdateLibraryPresetsUi(QVariantMap presetMaps, int action, int data);
    void signalControlLayerSelectedComponents(QStringList selections);
    void signalSetEnableUiParam(QString paramName, bool state);
    void signalLimitSourceOutputMenus();
    void signalSysExEncodePreset(QVariantMap preset, uchar presetNumChar);
    void signalSendPresetsToBoardDialog(QString presetName);
    void signalCallUnsavedChangesDialog(QListWidgetItem *selectedItem);
    // An import would replace unsaved edits: the answer comes back through
    // slotSaveThenImport or slotDiscardThenImport, or not at all (Cancel).
    void signalCallUnsavedChangesBeforeImport();
    void signalClearFocus();
    // The user changed what the edit buffer, the selection or the library hold: an edit, a load,
    // a delete, a revert, a new preset, an import. Whatever the editor waited for to land there
    // would now replace it.
    void signalPresetsChangedByUser();

public slots:
    void slotCreateDefaultParamMap();
    void slotValueChanged();
    // Every edit ends here, whatever made it (a widget, a paste, a menu): the changes go into
    // the edit buffer and the selected preset's working copy, the preset is marked edited and
    // the edit buffer is sent once.
    void slotApplyEdit(QVariantMap changes);
    // The widgets now show the edit buffer: leaving a field as shown is no edit, and an edit
    // that repeats a value is an edit again.
    void slotWidgetsRefreshed();
    void slotSelectControllerLayerKey();
    void slotSaveSelectedPreset();
    void slotRevertSelectedPreset();
    void slotSaveNewPreset();
    bool slotSaveEditBufferToLibrary(QString presetName);
    void slotSaveThenLoadPreset(QListWidgetItem *selectedItem);
    void slotLoadLibraryPresetIntoEditBuffer(QListWidgetItem *selectedItem);
    void slotSyncEditBufferToDevicePreset();
    void slotSyncEditBufferToDevice();
    void slotDeletePreset();
    QList<int> slotCheckPresetEdits();
    QString slotGetPresetNameFromIndex(int i);
    void slotLoadJSON();
    bool slotWriteJSON(QVariantMap library);
    bool slotWritePresetToJSON(QVariantMap preset, int newOrOld);
    bool slotRemovePresetFromJSON(int presetIndex);
    bool slotLoadPresetFileIntoEditBuffer(QString filename);
    void slotImportPreset();
    void slotExportPreset();
    void slotRevertToFactory();
    void slotImportFactory();
    // The answers to signalCallUnsavedChangesBeforeImport: the selected preset's edits saved,
    // or dropped, and then the waiting preset imported.
    void slotSaveThenImport();
    void slotDiscardThenImport();
    void slotUpdateHighlightedPreset(QListWidgetItem *item);

private:
    // The focused field, when it is one whose edits go into presets.
    QAbstractSpinBox *focusedParameterField() const;
    // Reads, completes and trims one preset file; false with a reason when it cannot.
    bool readPresetFile(const QString &path, ParamMap *preset, QString *error) const;
    // Writes the whole library atomically; on failure the file keeps its
    // previous content and the user is told.
    bool writeLibraryFile(const QVariantMap &library);
    // Copies the library file as read at start-up beside it, under a new name.
    bool keepOriginalAside(QString *aside, QString *reason);
    // The one place where the user hears of a failure.
    void reportError(const QString &text) const;
    void storeDefaults();
    QString factoryPresetPath(const QString &name) const;
    // The factory preset of that name; a failure is reported to the user.
    bool readFactoryPreset(const QString &name, ParamMap *preset);
    void refreshEditorFromEditBuffer(LibraryListAction action);
    void addPresetToLibrary(const ParamMap &preset);
    // An import asks first when it would replace unsaved edits, as a switch does.
    void importIntoLibrary(const ParamMap &preset);
    // The library without the preset at index, the rest moved up in order.
    static QVariantMap withoutPreset(const QVariantMap &library, int index);

    // The preset read by an import while the user is asked about unsaved edits.
    ParamMap pendingImport;
    QString lastSpinBoxName;
    QString lastSpinBoxValue;
    // Per spin box, the value it showed when the program last set it or an edit last took it.
    QHash<const QObject *, QString> shownValues;
    // The field whose edit is being finished: the focus leaving it finishes nothing more.
    const QObject *fieldBeingFinished = nullptr;
    // The field commitTypedValue leaves: its edit ends as a Tab would end it.
    const QObject *fieldBeingLeft = nullptr;
    // False while an unreadable library file could not be moved aside:
    // nothing may overwrite it then.
    bool libraryWritable = true;
    // The library file as read at start-up while it holds members the editor would drop and
    // could not yet be copied aside: no save until it is kept. Null otherwise.
    QByteArray unkeptOriginal;
};
