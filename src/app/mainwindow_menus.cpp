// Menu bar: File, Edit, Hardware and Help; every entry only triggers a slot.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>

namespace {

// Every factory entry connects to the same import slot, and each name here is used both as the
// entry's text and as its object name, so that name is the only thing that tells the entries
// apart.
const char *const factoryPresets[] = {"Basic 2.0",         "Aftertouch and Modulation",
                                      "MPE and Sequencer", "Drums and Clips 2.0",
                                      "Reason Controls",   "RazurirarIverizeda"};

} // namespace

// Menus belong to the menu bar so that they go with the window.
void MainWindow::slotSetupMenuBar()
{
    // The bar is parented to the window, so it is deleted along with the window.
    mainMenuBar = new QMenuBar(this);

    // One entry: text, object name, connection, shortcut, its menu, then its state. Connected
    // first, the gate runs before the command, however the entry is chosen.
    const auto entry = [this](QMenu *menu, const QString &text, const QObject *receiver,
                              const char *slot, const QKeySequence &shortcut = QKeySequence(),
                              const QString &name = QString()) {
        // Each action is parented to its own menu, so the menu owns it and deletes it.
        auto *action = new QAction(text, menu);
        if (!name.isEmpty())
            action->setObjectName(name);
        wire(action, SIGNAL(triggered()), this, SLOT(slotTakeTypedValue()));
        wire(action, SIGNAL(triggered()), receiver, slot);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        menu->addAction(action);
        return action;
    };

    auto *file = new QMenu(QStringLiteral("File"), mainMenuBar);
    entry(file, QStringLiteral("New Preset..."), presetManager, SLOT(slotSaveNewPreset()),
          QKeySequence(Qt::CTRL | Qt::Key_N));
    entry(file, QStringLiteral("Save Preset"), presetManager, SLOT(slotSaveSelectedPreset()),
          QKeySequence(Qt::CTRL | Qt::Key_S));
    entry(file, QStringLiteral("Delete Preset"), this, SLOT(slotDeletePresetQuery()),
          QKeySequence(Qt::CTRL | Qt::Key_D));
    // The action is kept so that the library list update can enable it only while
    // selectedPresetIndex names a library preset.
    revertPresetAction = entry(file, QStringLiteral("Revert Preset"), this, SLOT(slotRevertPreset()),
                               QKeySequence(Qt::CTRL | Qt::Key_R));
    file->addSeparator();
    QMenu *factory = file->addMenu(QStringLiteral("Import Factory Preset"));
    for (const char *preset : factoryPresets)
        entry(factory, QLatin1String(preset), presetManager, SLOT(slotImportFactory()), QKeySequence(),
              QLatin1String(preset));
    file->addSeparator();
    entry(file, QStringLiteral("Export Preset"), presetManager, SLOT(slotExportPreset()));
    entry(file, QStringLiteral("Import Preset"), presetManager, SLOT(slotImportPreset()), QKeySequence(),
          QStringLiteral("importPreset"));
    mainMenuBar->addMenu(file);

    auto *edit = new QMenu(QStringLiteral(" Edit"), mainMenuBar);
    copySensorAction = entry(edit, QStringLiteral("Copy Controller Sensor"), this,
                             SLOT(slotCopyControllerElements()), QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteSensorAction = entry(edit, QStringLiteral("Paste Controller Sensor"), this,
                              SLOT(slotPasteControllerElements()), QKeySequence(Qt::CTRL | Qt::Key_V));
    pasteSensorAction->setEnabled(false);
    edit->addSeparator();
    QMenu *layers = edit->addMenu(QStringLiteral("Copy/Paste Layer"));
    // Adds a Copy entry and a Paste entry for one layer. The paste action is written into the
    // member that the pointer names and starts disabled. All Copy entries share one slot and all
    // Paste entries share another; they get no object name, so only their texts differ.
    const auto layer = [&](const char *name, QAction **paste) {
        entry(layers, QStringLiteral("Copy %1 Layer").arg(QLatin1String(name)), this, SLOT(slotCopyLayer()));
        *paste = entry(layers, QStringLiteral("Paste %1 Layer").arg(QLatin1String(name)), this,
                       SLOT(slotPasteLayer()));
        (*paste)->setEnabled(false);
    };
    layer("Controller", &pasteControllerLayerAction);
    layers->addSeparator();
    layer("Keyboard", &pasteKeyboardLayerAction);
    layers->addSeparator();
    layer("CV", &pasteCvLayerAction);
    mainMenuBar->addMenu(edit);

    // The tab's change signal is not wired yet: turning it does not write the setting back.
    tabWidget->setCurrentIndex(settings->value(QStringLiteral("tabIndex"), 0).toInt());

    auto *hardware = new QMenu(QStringLiteral("Hardware"), mainMenuBar);
    updateFirmwareAction = entry(hardware, QStringLiteral("Update Firmware..."), this,
                                 SLOT(slotForceFirmwareUpdate()));
    hardware->addSeparator();
    loadPresetMenu = hardware->addMenu(QStringLiteral("Load Preset"));
    loadPresetGroup = new QActionGroup(hardware);
    // These are pointers to the four members, so the loop below fills each member in place.
    QAction **slotActions[] = {&loadPresetSlotA, &loadPresetSlotB, &loadPresetSlotC, &loadPresetSlotD};
    // n from 0 to 3 gives the texts "Slot A" to "Slot D" and the object names loadPresetSlotA to
    // loadPresetSlotD.
    for (int n = 0; n < 4; ++n) {
        *slotActions[n] = loadPresetGroup->addAction(QStringLiteral("Slot %1").arg(QChar('A' + n)));
        (*slotActions[n])->setObjectName(QStringLiteral("loadPresetSlot%1").arg(QChar('A' + n)));
        // An action's own signal comes before its menu's.
        wire(*slotActions[n], SIGNAL(triggered()), this, SLOT(slotTakeTypedValue()));
        loadPresetMenu->addAction(*slotActions[n]);
    }
    // The slot actions are not made through entry. Each one carries only the gate, and this single
    // menu connection carries the command for all four, passing along whichever action was chosen.
    wire(loadPresetMenu, SIGNAL(triggered(QAction *)), this, SLOT(slotLoadPresetSlot(QAction *)));
    // A slot can be read only from a linked device.
    loadPresetMenu->setEnabled(false);
    hardware->addSeparator();
    ledRefreshMenu = hardware->addMenu(QStringLiteral("LED Refresh Mode"));
    ledRefreshGroup = new QActionGroup(hardware);
    // The object names are set equal to the texts, because checkLedRefreshAction matches an object
    // name against the edit buffer's Globals_LED_Refresh_Style value. A renamed entry would then
    // never be checked.
    QAction **leds[] = {&ledNormalAction, &ledControlOnlyAction, &ledAllOffAction};
    const char *const ledNames[] = {"Normal", "Control Only", "All Off"};
    for (int n = 0; n < 3; ++n) {
        *leds[n] = entry(ledRefreshMenu, QLatin1String(ledNames[n]), this, SLOT(slotSetLedRefreshMode()),
                         QKeySequence(), QLatin1String(ledNames[n]));
        (*leds[n])->setCheckable(true);
    }
    // The three actions are checkable, and an exclusive group unchecks the others when one of them
    // is checked. This keeps exactly one mode showing once checkLedRefreshAction has found a
    // match.
    ledRefreshGroup->setExclusive(true);
    for (QAction *led : {ledNormalAction, ledControlOnlyAction, ledAllOffAction})
        ledRefreshGroup->addAction(led);
    hardware->addSeparator();
    perKeyAction = entry(hardware, QStringLiteral("Per Key Sensitivities..."), this,
                         SLOT(slotOpenPerKeySensitivitiesWindow()));
    cvTrimsAction = entry(hardware, QStringLiteral("CV Trims..."), this, SLOT(slotOpenCvTrimsInterface()));
    tablesAction = entry(hardware, QStringLiteral("Tables..."), this, SLOT(slotOpenTableInterface()));
    mainMenuBar->addMenu(hardware);

    // This call must come after the three LED actions exist. It skips any null action, so if it
    // ran earlier nothing would be checked.
    checkLedRefreshAction();

    auto *help = new QMenu(QStringLiteral("Help"), mainMenuBar);
    entry(help, QStringLiteral("About"), this, SLOT(slotOpenAboutScreen()));
    entry(help, QStringLiteral("Documentation"), this, SLOT(slotOpenDocumentation()));
    help->addSeparator();
    // Each switch names what choosing it will do; a missing setting counts as on.
    const auto switchText = [this](const char *key, const char *on, const char *off) {
        const QString name = QLatin1String(key);
        if (!settings->contains(name))
            settings->setValue(name, true);
        return QLatin1String(settings->value(name).toBool() ? on : off);
    };
    toolTipsAction = entry(help, switchText("toolTipsEnabled", "Hide Tool Tips", "Show Tool Tips"), this,
                           SLOT(slotEnableDisableToolTips()));
    unsavedWarningsAction = entry(help,
                                  switchText("unsavedWarningsEnabled", "Disable Unsaved Change Warnings",
                                             "Enable Unsaved Change Warnings"),
                                  this, SLOT(slotEnableDisableUnsavedWarnings()));
    mainMenuBar->addMenu(help);
}

// A menu that opens and closes takes nothing: the field keeps its text until it is left.
void MainWindow::slotTakeTypedValue()
{
    // Every menu action is connected to this slot before its command, so a value still being typed
    // in a field is committed before the command acts on the preset.
    presetManager->commitTypedValue();
}
