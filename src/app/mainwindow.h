#pragma once

#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CvTrimsInterface;
class MidiDeviceManager;
class PerKeySensitivities;
class PresetManager;
class QAction;
class QActionGroup;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QKeySequence;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QSettings;
class QSpinBox;
class QTabWidget;
class SysExEncDecode;
class SyncVelkoraDialog;
class TableInterface;
class QTimer;
class Ui_PerKeySensitivities;
class fwUpdate;
class Ui_MainWindow;
class ZEM_Ports;

// The editor's main window: it creates every other part once, wires the form's widgets to the
// preset library and the device link, and shows what they hold. Each concern lives in a file
// of its own, mainwindow_<concern>.cpp; the sections below follow those files.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow *form() const { return ui; }

    // Firmware (mainwindow_firmware.cpp).
    QString applicationFirmwareVersionString() const;
    QString deviceBootloaderVersionString() const;
    QString deviceFirmwareVersionString() const;

    // --- Members, in the order the constructor sets them (mainwindow_construction.cpp) ---
    QByteArray editorVersion;
    QByteArray appFirmwareVersion;
    ZEM_Ports *portWatcher = nullptr;
    MidiDeviceManager *deviceManager = nullptr;
    MidiDeviceManager *thruManager = nullptr;
    PresetManager *presetManager = nullptr;
    SysExEncDecode *sysExCodec = nullptr;
    QListWidget *presetLibraryList = nullptr;
    // The row the user asked to load while edits were unsaved: a row, as the list may be rebuilt
    // before the question is answered.
    int pendingRow = -1;
    QCloseEvent *pendingCloseEvent = nullptr;
    QString generalStyleSheet;
    QString paramLabelsStyleSheet;
    QString labelH1StyleSheet;
    QString labelH2StyleSheet;
    QString libraryStyleSheet;
    // The small question boxes' buttons, and the combo style with its popup size left open.
    QString blueButtonStyle;
    QString grayButtonStyle;
    QString comboStyleTemplate;
    QMenuBar *mainMenuBar = nullptr;
    QTabWidget *tabWidget = nullptr;
    QVariantMap sensorClipboard;
    QVariantMap layerClipboard;
    QAction *copySensorAction = nullptr;
    QAction *pasteSensorAction = nullptr;
    QAction *pasteControllerLayerAction = nullptr;
    QAction *pasteKeyboardLayerAction = nullptr;
    QAction *pasteCvLayerAction = nullptr;
    QAction *updateFirmwareAction = nullptr;
    // Enabled while a library preset is selected: only its edits have a saved copy to go back to.
    QAction *revertPresetAction = nullptr;
    QSpinBox *globalsOnThresh = nullptr;
    QSpinBox *globalsOffThresh = nullptr;
    QSettings *settings = nullptr;
    bool deviceLinked = false;
    QMenu *loadPresetMenu = nullptr;
    QActionGroup *loadPresetGroup = nullptr;
    QAction *loadPresetSlotA = nullptr;
    QAction *loadPresetSlotB = nullptr;
    QAction *loadPresetSlotC = nullptr;
    QAction *loadPresetSlotD = nullptr;
    QMenu *ledRefreshMenu = nullptr;
    QActionGroup *ledRefreshGroup = nullptr;
    QAction *ledNormalAction = nullptr;
    QAction *ledControlOnlyAction = nullptr;
    QAction *ledAllOffAction = nullptr;
    QAction *perKeyAction = nullptr;
    PerKeySensitivities *perKeyWindow = nullptr;
    fwUpdate *fwUpdateDialog = nullptr;
    QAction *cvTrimsAction = nullptr;
    QAction *tablesAction = nullptr;
    TableInterface *tableInterface = nullptr;
    CvTrimsInterface *cvTrimsInterface = nullptr;
    SyncVelkoraDialog *syncDialog = nullptr;
    QAction *toolTipsAction = nullptr;
    QAction *unsavedWarningsAction = nullptr;
    Ui_MainWindow *ui = nullptr;
    Ui_PerKeySensitivities *uiPerKey = nullptr;
    // A request for the global settings unanswered this long says so in the windows.
    QTimer *globalsReplyTimer = nullptr;

public slots:
    // --- Ports and synchronisation (mainwindow_ports.cpp) ---
    void slotMIDIPortChange(QString portName, uchar direction, uchar event, int portNumber);
    // --- Firmware (mainwindow_firmware.cpp) ---
    void slotBootloaderMode(bool fwUpdateRequested);
    void slotFwUpdateSuccessCloseDialog(bool success);
    void slotForceFirmwareUpdate();
    void slotFirmwareDetected(MidiDeviceManager *thisMDM, bool firmwareMatches);
    // The end of an update: the backup it took sent back to the device.
    void slotRestoreFirmwareGlobals();
    // The firmware dialog's Ok (or Retry): the update owns the device until its dialog closes.
    void slotFirmwareUpdateStarted();
    // --- Ports and synchronisation ---
    void slotUpdateMIDIaux();
    // --- Wiring (mainwindow_wiring.cpp) ---
    void slotFindAndConnectUi();
    // --- Refresh (mainwindow_refresh.cpp) ---
    void slotUpdateParametersUi(QVariantMap map);
    // --- Library list (mainwindow_library.cpp) ---
    void slotUpdateLibraryPresetsListUi(QVariantMap presetMaps, int action, int data);
    // --- Controller pane (mainwindow_controllerpane.cpp) ---
    void slotUpdateControllerLayerHighlightUi(QStringList activeKeys);
    // --- Menu bar (mainwindow_menus.cpp) ---
    void slotSetupMenuBar();
    // Every menu command runs after this: a value still being typed is the edit it is first.
    void slotTakeTypedValue();
    // --- Clipboard (mainwindow_clipboard.cpp) ---
    void slotCopyControllerElements();
    void slotPasteControllerElements();
    // --- Tool tips and enabling (mainwindow_tooltips.cpp) ---
    void slotSetEndableUiElement(QString paramName, bool state);
    // --- Limits (mainwindow_limits.cpp) ---
    void slotLimitSourceOutputMenus();
    // --- Clipboard ---
    void slotCopyLayer();
    void slotPasteLayer();
    // --- Unsaved changes (mainwindow_unsaved.cpp) ---
    void slotUnsavedChangesDialog(QListWidgetItem *newPresetItem);
    void slotDiscardButton();
    void slotSaveButton();
    void slotUnsavedChangesBeforeImport();
    void slotSendPresetsToBoardDialog(QString presetName);
    // --- Ports and synchronisation ---
    void slotSyncVelkoraDialog();
    // --- About and documentation (mainwindow_about.cpp) ---
    void slotOpenAboutScreen();
    void slotOpenDocumentation();
    // --- Unsaved changes ---
    void slotDeletePresetQuery();
    // --- Ports and synchronisation ---
    void slotVelkoraConnected(bool connected);
    // --- Limits ---
    void slotLimitThresholds();
    // --- Preferences ---
    void slotTabChanged(int index);
    // --- Ports and synchronisation ---
    void slotLoadPresetSlot(QAction *action);
    // --- Clipboard ---
    void slotSetLedRefreshMode();
    // --- Ports and synchronisation ---
    void slotEnableDisableMidiFunctions(bool connected);
    // --- Globals (mainwindow_globals.cpp) ---
    void slotSetGlobals(QString section, QByteArray globalByteArray);
    void slotEncodeGlobals();
    void slotResetPerKeySensitivities();
    // --- Tool tips and enabling ---
    void slotToolTipHandler();
    void slotEnableDisableToolTips();
    // --- Preferences ---
    void slotEnableDisableUnsavedWarnings();
    // --- Controller pane ---
    void slotEnableDisableToggleParameters(bool toggled);
    void slotEnableDisableToggleControl(bool toggled);
    // --- Globals ---
    void slotOpenPerKeySensitivitiesWindow();
    void slotOpenTableInterface();
    void slotOpenCvTrimsInterface();
    void slotEnableGlobalsWindows();
    void slotDisableGlobalsWindows();
    void slotSendGlobalsRequest();
    void slotSendPendingGlobals();
    void slotGlobalsReplyTimeout();
    void slotGlobalsLinkChanged(bool connected);
    void slotGlobalsReplyDone();
    // "Dim Keys" or "Bright Keys" finished: sends only when its value was changed.
    void slotKeyBrightnessEdited();
    // --- Ports and synchronisation ---
    void slotRequestPreset(uchar preset);
    void slotSendActiveSense();
    void slotSyncVkToEditorNewPreset();
    void slotSyncVkToEditor();
    void slotSyncEditorToVk();
    void slotPresetProcessed(uchar presetNum);
    void slotSyncDialogClosed();
    // --- Unsaved changes ---
    void slotDiscardAndCloseEditor();
    void slotSaveAndCloseEditor();
    void slotRevertPreset();
    // --- Preferences ---
    void slotClearFocus();
    // --- Limits ---
    void slotFixDropDownWidth(QComboBox *thisDropDown);

private slots:
    // Road 3: the name the preset-name dialog was given (mainwindow_sync.cpp).
    void slotKeepNewPresetName(QString name);
    // The answers of the question asked before the device's preset replaces unsaved edits
    // (mainwindow_unsaved.cpp).
    void slotDiscardBeforeDevicePreset();
    void slotSaveBeforeDevicePreset();
    // The device's SysEx on its way to the codec: a preset reply goes through only when the
    // editor asked for that preset and waits for it, and not while a question is open
    // (mainwindow_sync.cpp).
    void slotDeviceSysEx(QByteArray message);
    // What waited for the questions to close: replies that came meanwhile, the sync offer.
    void slotAfterQuestions();
    void slotCheckQuestionsClosed();
    // A preset request's two other ends: no answer in time, and the user's own change of what
    // the answer would replace.
    void slotPresetRequestTimedOut();
    void slotPresetsChangedByUser();

protected:
    // Tool tips and the Copy/Paste keys (mainwindow_tooltips.cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shift extends the controller-key selection (mainwindow_controllerpane.cpp).
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // Unsaved edits are asked about (mainwindow_unsaved.cpp).
    void closeEvent(QCloseEvent *event) override;

private:
    // Construction.
    void loadStyleSheets();
    void fixDefaultDirectory();
    void createSlotAssignments();
    void showConnectionState(bool linked);
    // Ports and synchronisation (mainwindow_ports.cpp, mainwindow_sync.cpp).
    static const QString devicePortName;
    void enableDeviceCommands(bool linked);
    // The one gate of the commands that talk to the device: linked, and no update owns it.
    bool deviceTakesCommands() const;
    // From the firmware dialog's Ok until that dialog closes.
    bool firmwareUpdateOwnsDevice = false;
    // Counts the links lost: a road or command chosen on one link ends when it is gone.
    int linkGeneration = 0;
    int syncOfferedOnLink = -1;
    bool linkLostSince(int link);
    // A name typed for road 3 whose link went before the road ran: offered for the next one.
    QString keptNewPresetName;
    // The one connection that hands the device's SysEx to the codec.
    void makeSysExHook();
    void dropSysExHook();
    void beginSync();
    // Before the device's preset replaces the selected preset's unsaved edits, the question a
    // switch asks (mainwindow_unsaved.cpp); false when they stay.
    bool settleEditsBeforeDevicePreset();
    // Road 3's name, kept while its request waits and while its answer is taken.
    QString newPresetName;
    // The device preset number of the request still waiting for its reply, -1 for none.
    int awaitedPreset = -1;
    QTimer *presetRequestTimer = nullptr;
    // The one end of a preset request, whatever ends it: nothing is waited for any more. Returns
    // road 3's name, which goes with it.
    QString endPresetRequest(const QString &why);
    // Preset replies and a sync offer that came while a question or dialog was open.
    QList<QByteArray> heldReplies;
    bool syncOfferWaiting = false;
    QTimer *questionsClosedTimer = nullptr;
    static bool questionOpen();
    void waitForQuestionsToClose();
    // Wiring, one helper per concern; the firmware and globals ones grow with their windows.
    bool wire(const QObject *sender, const char *signal, const QObject *receiver, const char *method);
    void wireParameterWidgets();
    void wireControllerPane();
    void wireLibraryPane();
    void wireFirmware();
    // Firmware: the carried image handed to the link at start-up, and whether it is usable.
    void loadFirmwareImage();
    bool firmwareImageUsable() const;
    bool bootloaderQuestionOpen = false;
    void wireMainWindowServices();
    void wireGlobals();
    // Globals: the windows made, and what they say while the device's values are not there.
    void createGlobalsWindows();
    void destroyGlobalsWindows();
    void setGlobalsUnavailable(const QString &why);
    // The device's settings are to be read again before a change goes to it; `keepEdits` keeps
    // every change not sent yet, not only a typed key brightness.
    void globalsDeviceGone(bool keepEdits);
    // Asks a newly linked device for its settings when an open window or a change waits for them.
    void readGlobalsAfterLink();
    // The user's edits the windows keep over a reply, and whether one of them waits to be sent.
    bool globalsEditsUnsent() const;
    void forgetGlobalsEdits();
    // Key brightness: 0 dim, 1 bright. The box, and what the device is to get from it.
    QSpinBox *keyBrightnessBox(int which) const;
    int keyBrightnessForDevice(int which) const;
    // A box the user changed from what the device holds, not sent yet.
    bool keyBrightnessUnsent(int which) const;
    bool keyBrightnessUnsent() const;
    void showReceivedKeyBrightness(int which, int value);
    // Refresh: the threshold pair's limits, loosened while a preset is shown and coupled after.
    void relaxThresholdLimits();
    void coupleThresholds();
    // Library list.
    void rebuildLibraryList(const QVariantMap &presetMaps);
    void markSelectedPreset(bool keepEditedMark, bool makeCurrent = true);
    bool presetShowsEdited(int row) const;
    void renumberAfterDelete();
    void drawSlotLetters();
    void checkLedRefreshAction();
    static QString composedItemText(const QListWidgetItem *item);
    // Clipboard: whether the Copy and Paste keys copy and paste sensors rather than text.
    bool sensorKeysApply() const;
    void forwardKeysToFocus(const QKeySequence &keys);
    QAction *pasteLayerAction(const QString &word) const;
    // The one place where the user hears of a failure (mainwindow_messages.cpp).
    void reportToUser(const QString &text);
    // Unsaved changes: the edited preset's entry as the list shows it.
    QString editedPresetEntryText() const;
    // The one "Save Changes to ...?" question; style is the dialog's style sheet.
    void askSaveChanges(const QString &style, QObject *receiver, const char *discardSlot, const char *saveSlot);
    // Controller pane.
    void loadKeyPane(const QString &keyIndex);
    void loadBendPadPane();

    // The widget of each parameter key that has one.
    QHash<QString, QWidget *> parameterWidgets;
    // The library list's row that carries the marks, and the slots its letters show.
    QListWidgetItem *markedItem = nullptr;
    QList<int> drawnSlots;
    int formOnThreshMinimum = 0;
    int formOffThreshMaximum = 0;
    // Global settings have come from the device on this link; an edit before waits for them.
    bool globalsReceivedForLink = false;
    bool globalsSendPending = false;
    // Requests the windows wait for; those given up at the time-out, whose replies may still come;
    // and a reply being spread that nobody waits for any more.
    int globalsRequestsOut = 0;
    int globalsRepliesLate = 0;
    bool globalsReplyDropped = false;
    // Dim and bright keys as the device holds them, read from it or sent to it; a box still
    // showing that value carries it, as it came. One the user changed since the last request
    // keeps its value over that request's reply, as the windows' edits do.
    int keyBrightnessHeld[2] = {0, 0};
    bool keyBrightnessEdited[2] = {false, false};
    // Combo texts already reported as missing from their lists, "key\ntext".
    QStringList reportedForeignTexts;
};
