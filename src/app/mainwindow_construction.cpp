// Start-up: every part of the editor made once, in a fixed order, then the window filled.
#include "mainwindow.h"

#include "formresources.h"
#include "fwupdate.h"
#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"
#include "syncvelkoradialog.h"
#include "ui_mainwindow.h"
#include "zem_ports.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolTip>

namespace {

// The firmware the editor carries.
const uchar _fw_ver_velkora[3] = {2, 0, 3};

using VelkoraForms::readStyleSheet;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zembra-instruments.com"));

    editorVersion = QByteArray("\x02\x00\x03", 3);
    appFirmwareVersion = QByteArray(reinterpret_cast<const char *>(_fw_ver_velkora), 3);

    portWatcher = new ZEM_Ports(this);
    portWatcher->portPollTimer->start(100);
    wire(portWatcher, SIGNAL(signalPortUpdated(QString, uchar, uchar, int)), this,
         SLOT(slotMIDIPortChange(QString, uchar, uchar, int)));

    deviceManager = new MidiDeviceManager(this, 25, QStringLiteral("Velkora"));
    loadFirmwareImage();
    thruManager = new MidiDeviceManager(this, 0, QStringLiteral("MIDI Thru"));
    deviceLinked = false;

    settings = new QSettings;
    qDebug().noquote() << "Settings:" << settings->fileName();
    fixDefaultDirectory();

    presetManager = new PresetManager(this);
    // The restored selection is what the editor shows and edits; nothing of it is an edit.
    if (presetManager->selectedPresetIndex >= 0)
        presetManager->editBuffer = presetManager->jsonMasterMapEDITABLE
                                        .value(PresetManager::libraryKey(presetManager->selectedPresetIndex))
                                        .toMap();
    sysExCodec = new SysExEncDecode;
    sysExCodec->deviceManager = deviceManager;
    sysExCodec->presetManager = presetManager;
    sysExCodec->editBuffer = &presetManager->editBuffer;

    // No font file ships with the editor; those that are there are registered.
    for (const char *font : {":/resources/fonts/open-sans/OpenSans-Light.ttf",
                             ":/resources/fonts/Aller/Aller_Lt.ttf",
                             ":/resources/fonts/droid-sans/DroidSans.ttf"}) {
        if (QFile::exists(QLatin1String(font)))
            QFontDatabase::addApplicationFont(QLatin1String(font));
    }
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0xF6, 0xF6, 0xF6));
    tips.setColor(QPalette::ToolTipText, QColor(0x70, 0x6F, 0x6F));
    QToolTip::setPalette(tips);

    loadStyleSheets();
    // The form replaces this sheet with its own empty one; set it anyway, as the form
    // expects to find it.
    setStyleSheet(generalStyleSheet);
    ui->setupUi(this);
    const QSize formSize = size();

    wire(presetManager, SIGNAL(signalClearFocus()), this, SLOT(slotClearFocus()));
    wire(presetManager, SIGNAL(signalPresetsChangedByUser()), this, SLOT(slotPresetsChangedByUser()));
    wire(ui->midi_outputs, SIGNAL(currentIndexChanged(int)), this, SLOT(slotUpdateMIDIaux()));

    fwUpdateDialog = new fwUpdate(this, QStringLiteral("Velkora"), applicationFirmwareVersionString(), appFirmwareVersion);
    fwUpdateDialog->setStyleSheet(generalStyleSheet);
    createGlobalsWindows();
    syncDialog = new SyncVelkoraDialog(this);

    ui->Library_Pane_Label->move(632, 70);
    ui->SEQ_settings_label->move(6, 15);
    ui->SEQ_track_settings_label->move(6, 115);
    ui->Send_Pane_Label->move(11, 6);
    ui->centralWidget->setStyleSheet(paramLabelsStyleSheet);
    for (QLabel *label : {ui->Library_Pane_Label, ui->Send_Pane_Label, ui->SEQ_settings_label,
                          ui->SEQ_track_settings_label})
        label->setStyleSheet(labelH1StyleSheet);
    ui->MIDI_To_CV_Label->setStyleSheet(labelH2StyleSheet);
    ui->CV_To_MIDI_Label->setStyleSheet(labelH2StyleSheet);
    ui->presetLibraryList->setStyleSheet(libraryStyleSheet);
    // Tab titles show in capitals; a style sheet cannot say so.
    QFont tabFont = ui->tabWidget->tabBar()->font();
    tabFont.setCapitalization(QFont::AllUppercase);
    ui->tabWidget->tabBar()->setFont(tabFont);
    // Nothing stores or sends the chain texts: they show what the form gives.
    for (QLineEdit *chain : {ui->SEQ_track_1_chain, ui->SEQ_track_2_chain, ui->SEQ_track_3_chain})
        chain->setReadOnly(true);
    // The form says "Connected" beside a grey lamp; until the device links it is not.
    showConnectionState(false);

    for (const char *gate : {"CV_Out_Gate_Gain", "CV_Out_Gate_Min", "CV_Out_Gate_Max",
                             "CV_Out_Gate_Curve", "CV_Out_Gate_Offset", "CV_Out_Gate_MIDI_Input_Type"})
        slotSetEndableUiElement(QLatin1String(gate), false);

    tabWidget = findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    slotSetupMenuBar();
    // There is no global menu bar here: the window grows by the bar's height instead.
    setMenuBar(mainMenuBar);
    resize(formSize.width(), formSize.height() + mainMenuBar->sizeHint().height());
    slotFindAndConnectUi();
    // After slotVelkoraConnected: the thru update must see the new link state.
    wire(deviceManager, SIGNAL(signalConnected(bool)), this, SLOT(slotUpdateMIDIaux()));

    slotUpdateLibraryPresetsListUi(presetManager->jsonMasterMapEDITABLE,
                                   int(LibraryListAction::CreatePreset), 0);
    createSlotAssignments();

    globalsOnThresh = findChild<QSpinBox *>(QStringLiteral("Globals_On_Thresh"));
    globalsOffThresh = findChild<QSpinBox *>(QStringLiteral("Globals_Off_Thresh"));
    formOnThreshMinimum = globalsOnThresh->minimum();
    formOffThreshMaximum = globalsOffThresh->maximum();
    slotUpdateParametersUi(presetManager->editBuffer);
    slotUpdateControllerLayerHighlightUi(presetManager->selections);
    wire(globalsOnThresh, SIGNAL(editingFinished()), this, SLOT(slotLimitThresholds()));
    wire(globalsOffThresh, SIGNAL(editingFinished()), this, SLOT(slotLimitThresholds()));

    slotToolTipHandler();
    wire(presetManager, SIGNAL(signalCallUnsavedChangesDialog(QListWidgetItem *)), this,
         SLOT(slotUnsavedChangesDialog(QListWidgetItem *)));
    wire(presetManager, SIGNAL(signalCallUnsavedChangesBeforeImport()), this,
         SLOT(slotUnsavedChangesBeforeImport()));

    // Nothing at start counts as an edit, sends or asks about unsaved changes.
    const int selected = presetManager->selectedPresetIndex;
    qDebug() << "Selected preset:" << selected;
    presetManager->dirty = false;
    slotUpdateLibraryPresetsListUi(QVariantMap(), int(LibraryListAction::LoadPreset), 0);

    wire(presetManager, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)), this,
         SLOT(slotUpdateLibraryPresetsListUi(QVariantMap, int, int)));
}

MainWindow::~MainWindow()
{
    // The codec and the settings have no parent; they go with the window.
    delete sysExCodec;
    destroyGlobalsWindows();
    // The links close their ports while the port watcher's clients still run (children go in
    // the order they were made, the watcher first): on JACK a client that ends changes the
    // graph, and the server's notices then walk each client's port list on its own thread,
    // racing a port being unregistered there.
    delete deviceManager;
    deviceManager = nullptr;
    delete thruManager;
    thruManager = nullptr;
    delete settings;
    delete ui;
}

void MainWindow::loadStyleSheets()
{
    const QString dir = QStringLiteral(":/stylesheets/resources/stylesheets/");
    generalStyleSheet = readStyleSheet(dir + QLatin1String("GeneralStyles.qss"));
    paramLabelsStyleSheet = readStyleSheet(dir + QLatin1String("ParamLabelsMac.qss"));
    labelH1StyleSheet = readStyleSheet(dir + QLatin1String("LabelH1Mac.qss"));
    labelH2StyleSheet = readStyleSheet(dir + QLatin1String("LabelH2Mac.qss"));
    libraryStyleSheet = readStyleSheet(dir + QLatin1String("LibraryStyleSheetMac.qss"));
    blueButtonStyle = readStyleSheet(dir + QLatin1String("BlueButtonStyleSheet.qss"));
    grayButtonStyle = readStyleSheet(dir + QLatin1String("GrayButtonStyleSheet.qss"));
    comboStyleTemplate = readStyleSheet(dir + QLatin1String("QComboBoxStyleSheet.qss"));
}

void MainWindow::fixDefaultDirectory()
{
    const QString key = QStringLiteral("default_dir");
    const QString stored = settings->value(key).toString();
    qDebug().noquote() << "default_dir:" << stored;
    // Earlier versions stored the last preset file; its folder is what the dialogs want.
    const QString folder = PresetManager::storedPresetFolder(stored);
    if (!folder.isEmpty() && !folder.contains(QLatin1String("Contents/MacOS"))) {
        if (folder != stored && folder != stored + QLatin1Char('/'))
            settings->setValue(key, folder);
        return;
    }
    const QString desktop = PresetManager::defaultPresetDirectory();
    qDebug().noquote() << "default_dir set to the desktop:" << desktop;
    settings->setValue(key, desktop);
}

void MainWindow::createSlotAssignments()
{
    for (int slot = 0; slot < 4; ++slot) {
        const QString key = QStringLiteral("boardPreset%1").arg(slot);
        if (!settings->contains(key))
            settings->setValue(key, -1);
    }
}

bool MainWindow::wire(const QObject *sender, const char *signal, const QObject *receiver,
                      const char *method)
{
    if (connect(sender, signal, receiver, method))
        return true;
    qWarning() << "MainWindow: not wired:" << (sender ? sender->objectName() : QString()) << signal
               << "to" << method;
    return false;
}
