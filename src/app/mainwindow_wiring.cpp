// Wiring: every parameter widget to the preset library, and the parts to each other.
#include "mainwindow.h"

#include "mididevicemanager.h"
#include "presetmanager.h"
#include "sysexencdecode.h"
#include "syncvelkoradialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// The slot signature that every parameter connection in this file hands to wire(). All of them
// therefore end in the preset library's slotValueChanged.
const char *const valueChanged = SLOT(slotValueChanged());

} // namespace

void MainWindow::slotFindAndConnectUi()
{
    wireParameterWidgets();
    wireControllerPane();
    wireLibraryPane();

    // The buttons syncPreset0 to syncPreset3 all reach the same slot, which takes no argument
    // naming the button.
    for (int n = 0; n < 4; ++n)
        wire(findChild<QPushButton *>(QStringLiteral("syncPreset%1").arg(n)), SIGNAL(clicked()),
             presetManager, SLOT(slotSyncEditBufferToDevicePreset()));

    // The outgoing path: the library hands a preset map and a byte to the codec. Both kinds of
    // encoded message, preset and global, then leave through the device manager's one SysEx send
    // slot.
    wire(presetManager, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)), sysExCodec,
         SLOT(slotSysExEncodePreset(QVariantMap, uchar)));
    wire(sysExCodec, SIGNAL(signalEncodedPreset(QByteArray)), deviceManager,
         SLOT(slotSendSysExBA(QByteArray)));
    wire(sysExCodec, SIGNAL(signalEncodedGlobal(QByteArray)), deviceManager,
         SLOT(slotSendSysExBA(QByteArray)));

    const QString outline = QStringLiteral(
        "border:2px solid rgba(10, 255, 0, 255);border-radius: 3px;border-bottom-left-radius:8.0;"
        "border-bottom-right-radius:8.0;border-top-left-radius:8.0;border-top-right-radius:8.0;");
    QStringList sensors;
    // The names run Key_Highlight_0 to Key_Highlight_24, then Bend_Highlight, for 26 sensor
    // buttons; a name missing from the form gives a null button, which is left unstyled.
    for (int n = 0; n < 25; ++n)
        sensors << QStringLiteral("Key_Highlight_%1").arg(n);
    sensors << QStringLiteral("Bend_Highlight");
    for (const QString &name : qAsConst(sensors)) {
        auto *button = findChild<QPushButton *>(name);
        // pressed() rather than clicked(): the selection happens on mouse-down. Every sensor
        // reaches the one slot, which gets no argument naming the sensor.
        wire(button, SIGNAL(pressed()), presetManager, SLOT(slotSelectControllerLayerKey()));
        if (button)
            button->setStyleSheet(outline);
    }
    // The library answers a selection with the list of selected component names, and the window
    // updates the highlights from that list.
    wire(presetManager, SIGNAL(signalControlLayerSelectedComponents(QStringList)), this,
         SLOT(slotUpdateControllerLayerHighlightUi(QStringList)));
    wire(presetManager, SIGNAL(signalLimitSourceOutputMenus()), this,
         SLOT(slotLimitSourceOutputMenus()));

    wireFirmware();
    wireMainWindowServices();
    wireGlobals();

    // Parented to the window, so it is deleted with it. From here on slotSendActiveSense runs
    // every 300 ms; nothing here checks for a linked device.
    auto *activeSenseTimer = new QTimer(this);
    wire(activeSenseTimer, SIGNAL(timeout()), this, SLOT(slotSendActiveSense()));
    activeSenseTimer->start(300);
    wire(sysExCodec, SIGNAL(signalPresetProcessed(uchar)), this, SLOT(slotPresetProcessed(uchar)));
    // finished(int) is emitted by any done(), accept() or reject(), so slotSyncDialogClosed runs
    // whichever way the sync dialog ends.
    wire(syncDialog, SIGNAL(finished(int)), this, SLOT(slotSyncDialogClosed()));
}

// Each parameter widget reports its edits to the library: combos and check boxes on every
// change, spin boxes when editing is finished.
void MainWindow::wireParameterWidgets()
{
    // Every parameter widget is named after its key, once in the window: one walk finds them
    // all, for the wiring here and for every later refresh.
    parameterWidgets.clear();
    // findChildren walks all descendants, not only direct children. The first widget met with a
    // given key keeps the entry, and a later one with the same name is ignored; names that are not
    // keys of defaultParamMap are never stored.
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QString name = widget->objectName();
        if (presetManager->defaultParamMap.contains(name) && !parameterWidgets.contains(name))
            parameterWidgets.insert(name, widget);
    }

    // Keyboard and SEQ keys form one group and Globals keys another; CV keys pass the filter but
    // belong to neither group. A CV widget is wired like the rest, but a missing one is not
    // logged, and a key starting with Controller is skipped.
    const QStringList keys = presetManager->defaultParamMap.keys();
    for (const QString &key : keys) {
        const bool groupA = key.startsWith(QLatin1String("Keyboard")) || key.startsWith(QLatin1String("SEQ"));
        const bool groupG = !groupA && key.startsWith(QLatin1String("Globals"));
        // The controller pane edits the controller keys under other names.
        if (!groupA && !groupG && !key.startsWith(QLatin1String("CV")))
            continue;
        QWidget *widget = parameterWidgets.value(key);
        // qobject_cast of a null widget is null, so a key with no widget falls through to its
        // group's log line. currentIndexChanged and stateChanged also fire when code sets the
        // value, not only when the user does.
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            wire(combo, SIGNAL(currentIndexChanged(int)), presetManager, valueChanged);
            slotFixDropDownWidth(combo);
        } else if (qobject_cast<QSpinBox *>(widget) || qobject_cast<QDoubleSpinBox *>(widget)) {
            // editingFinished fires on Return or when focus leaves, so typing and arrow steps
            // report nothing until then.
            wire(widget, SIGNAL(editingFinished()), presetManager, valueChanged);
        } else if (!groupG && qobject_cast<QCheckBox *>(widget)) {
            wire(widget, SIGNAL(stateChanged(int)), presetManager, valueChanged);
        } else if (groupA) {
            qDebug().noquote() << "Did not find: " << key;
        } else if (groupG) {
            qDebug().noquote() << "*** Globals Param Not Fount in UI *** :" << key;
        }
    }
}

// The pane's one index-less set of widgets edits every selected controller key.
void MainWindow::wireControllerPane()
{
    // The output device combo is found by its own name, not through parameterWidgets.
    auto *output = findChild<QComboBox *>(QStringLiteral("Controller_Global_MIDI_Output_Device"));
    wire(output, SIGNAL(currentIndexChanged(int)), presetManager, valueChanged);
    if (output)
        slotFixDropDownWidth(output);

    // spin wires one named spin box. check does the same for a check box and returns it, so a
    // caller can add a second connection to that box.
    const auto spin = [this](const char *name) {
        wire(findChild<QSpinBox *>(QLatin1String(name)), SIGNAL(editingFinished()), presetManager,
             valueChanged);
    };
    const auto check = [this](const char *name) -> QCheckBox * {
        auto *box = findChild<QCheckBox *>(QLatin1String(name));
        wire(box, SIGNAL(stateChanged(int)), presetManager, valueChanged);
        return box;
    };

    spin("Controller_Key_Channel");
    check("Controller_Key_Controller_Layer_Enable_Disable");
    // This box reports twice: stateChanged goes to the library as an edit, and toggled(bool) goes
    // to the window's enable/disable slot.
    wire(check("Controller_Key_Keyboard_Layer_Enable_Disable"), SIGNAL(toggled(bool)), this,
         SLOT(slotEnableDisableToggleControl(bool)));
    // Nine key parameters are edited by spin box; the bend pad below has six, without the toggle
    // group.
    for (const char *name : {"Controller_Key_Note_Number", "Controller_Key_Note_Velocity",
                             "Controller_Key_Pressure_Control_Number",
                             "Controller_Key_Pressure_Return_Value", "Controller_Key_Tilt_Control_Number",
                             "Controller_Key_Tilt_Return_Value", "Controller_Key_Toggle_Control_Number",
                             "Controller_Key_Toggle_Value", "Controller_Key_Toggle_Return_Value"})
        spin(name);
    // The toggle's on/off box drives the window's toggle-parameter slot in the same two ways.
    wire(check("Controller_Key_Toggle_On_Off"), SIGNAL(toggled(bool)), this,
         SLOT(slotEnableDisableToggleParameters(bool)));

    spin("Controller_Bend_Pad_Channel");
    check("Controller_Bend_Pad_Controller_Layer_Enable_Disable");
    check("Controller_Bend_Pad_Keyboard_Layer_Enable_Disable");
    for (const char *name :
         {"Controller_Bend_Pad_Note_Number", "Controller_Bend_Pad_Note_Velocity",
          "Controller_Bend_Pad_Pressure_Control_Number", "Controller_Bend_Pad_Pressure_Return_Value",
          "Controller_Bend_Pad_Tilt_Control_Number", "Controller_Bend_Pad_Tilt_Return_Value"})
        spin(name);
}

void MainWindow::wireLibraryPane()
{
    wire(findChild<QPushButton *>(QStringLiteral("newPreset")), SIGNAL(clicked()), presetManager,
         SLOT(slotSaveNewPreset()));
    // Delete goes through the window's confirmation box, which names the highlighted row's preset
    // before slotDeletePreset can run.
    wire(findChild<QPushButton *>(QStringLiteral("deletePreset")), SIGNAL(clicked()), this,
         SLOT(slotDeletePresetQuery()));
    auto *revert = findChild<QPushButton *>(QStringLiteral("revertButton"));
    wire(revert, SIGNAL(clicked()), this, SLOT(slotRevertPreset()));
    revert->setEnabled(false);
    auto *save = findChild<QPushButton *>(QStringLiteral("saveButton"));
    wire(save, SIGNAL(clicked()), presetManager, SLOT(slotSaveSelectedPreset()));
    save->setEnabled(false);
    wire(presetManager, SIGNAL(signalUpdateParameterUi(QVariantMap)), this,
         SLOT(slotUpdateParametersUi(QVariantMap)));
    wire(presetManager, SIGNAL(signalSetEnableUiParam(QString, bool)), this,
         SLOT(slotSetEndableUiElement(QString, bool)));

    // Kept for the window's other code; the unsaved-changes code checks it for null before use.
    presetLibraryList = findChild<QListWidget *>(QStringLiteral("presetLibraryList"));
    wire(presetLibraryList, SIGNAL(itemDoubleClicked(QListWidgetItem *)), presetManager,
         SLOT(slotLoadLibraryPresetIntoEditBuffer(QListWidgetItem *)));
    // The slot takes one argument, so Qt passes only the new current item and drops the previous
    // one.
    wire(presetLibraryList, SIGNAL(currentItemChanged(QListWidgetItem *, QListWidgetItem *)),
         presetManager, SLOT(slotUpdateHighlightedPreset(QListWidgetItem *)));
}

void MainWindow::wireMainWindowServices()
{
    // The library's request for the send dialog goes through the window. Its slot returns early
    // when the device takes no commands or hideSendPresets is 1.
    wire(presetManager, SIGNAL(signalSendPresetsToBoardDialog(QString)), this,
         SLOT(slotSendPresetsToBoardDialog(QString)));
    wire(tabWidget, SIGNAL(currentChanged(int)), this, SLOT(slotTabChanged(int)));
    // In this order: the header shows the link before the commands follow it.
    wire(deviceManager, SIGNAL(signalConnected(bool)), this, SLOT(slotVelkoraConnected(bool)));
    wire(deviceManager, SIGNAL(signalConnected(bool)), this, SLOT(slotEnableDisableMidiFunctions(bool)));
    // Globals bytes from the codec come back to the window together with a string.
    wire(sysExCodec, SIGNAL(signalSendGlobals(QString, QByteArray)), this,
         SLOT(slotSetGlobals(QString, QByteArray)));
}
