/*
 * Drives PresetManager the way the main window's parameter widgets do. Each test builds widgets
 * named after parameters and connects them to slotValueChanged or another slot. It changes them as
 * a user would and then checks the edit buffer, the dirty mark, the selected preset's copy, and
 * the signals that clear focus, send SysEx and refresh the library view. init and cleanup give
 * every test function a fresh library, so flags set here do not carry over.
 */
#include "presetmanager.h"
#include "presettestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// Each test function gets the fixture's window and presets.
class TestPresetEdits : public PresetTestCase
{
    Q_OBJECT

private:
    // A parameter widget as the main window builds and wires it.
    QWidget *addWidget(const QString &className, const QString &name)
    {
        // The class name picks both the widget and the signal wired to the slot; any unknown class
        // name gives a check box.
        QWidget *widget = nullptr;
        const char *signal = nullptr;
        if (className == "QComboBox") {
            auto *combo = new QComboBox(window.get());
            // The items cover every choice text the rows use, so setCurrentText always finds a
            // match.
            combo->addItems({"Linear", "Sine", "Pitch Bend", "Expander", "Normal", "All Off"});
            widget = combo;
            // Combos report through currentIndexChanged, so setting the text that is already shown
            // reports nothing.
            signal = SIGNAL(currentIndexChanged(int));
        } else if (className == "QSpinBox") {
            auto *spin = new QSpinBox(window.get());
            // -1 to 127 leaves room for every value the rows enter, including 0-based and 1-based
            // channels.
            spin->setRange(-1, 127);
            widget = spin;
            // Spin boxes report only when editing finishes, not on every value change; edit()
            // emits that signal itself.
            signal = SIGNAL(editingFinished());
        } else if (className == "QDoubleSpinBox") {
            auto *spin = new QDoubleSpinBox(window.get());
            // The rows need exactly -2.54 to 2.54, the extremes of the row gain case.
            spin->setRange(-2.54, 2.54);
            widget = spin;
            signal = SIGNAL(editingFinished());
        } else {
            widget = new QCheckBox(window.get());
            signal = SIGNAL(stateChanged(int));
        }
        // The rows expect the value to land under keys that follow from this name.
        widget->setObjectName(name);
        // A missing connection would let every test pass without reaching the slot, so the run is
        // stopped instead.
        if (!QObject::connect(widget, signal, presets, SLOT(slotValueChanged())))
            qFatal("parameter widget not wired");
        return widget;
    }

    // Sets the widget as a user would, ending with the signal the main window listens to.
    static void edit(QWidget *widget, const QVariant &value)
    {
        // Each widget class ends in the one signal addWidget wired for it, so every call reports
        // at most one edit.
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            combo->setCurrentText(value.toString());
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            // setValue does not emit editingFinished, so it is emitted by hand, as happens when
            // focus leaves a typed field.
            spin->setValue(value.toInt());
            emit spin->editingFinished();
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
            spin->setValue(value.toDouble());
            emit spin->editingFinished();
        } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            // Flipping the box with signals blocked makes the second setChecked a real change, so
            // stateChanged fires exactly once even when the box already showed the wanted state.
            QSignalBlocker blocker(box);
            box->setChecked(!value.toBool());
            blocker.unblock();
            box->setChecked(value.toBool());
        }
    }

    // The two limit widgets are not wired to any slot. Only PresetManager changes their values, so
    // tests can see what it writes into them. The max widget comes back through the out parameter.
    QSpinBox *addPitchBendLimits(QSpinBox **max)
    {
        auto *min = new QSpinBox(window.get());
        min->setObjectName("Keyboard_Pitch_Bend_Min");
        min->setRange(0, 127);
        *max = new QSpinBox(window.get());
        (*max)->setObjectName("Keyboard_Pitch_Bend_Max");
        (*max)->setRange(0, 127);
        return min;
    }

private slots:
    // QSignalSpy can record the uchar argument of signalSysExEncodePreset only once the type is
    // registered.
    void initTestCase() { qRegisterMetaType<uchar>(); }

    void init() { startLibrary(); }
    void cleanup() { stop(); }

    // Rows: widget class, widget name, value entered, key read back, and the value expected there.
    // The conversions: gains and sensitivities are multiplied by 100 (1.25 to 125.0), tilt becomes
    // 127 minus the entry (127 - 27 = 100), channels are stored one lower (16 to 15), and some
    // check boxes become 0 or 1 while others stay bool.
    void conversions_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");

        QTest::newRow("global gain x100") << "QDoubleSpinBox" << "Globals_Gain" << QVariant(1.25) << "Globals_Gain" << QVariant(125.0);
        QTest::newRow("pressure sensitivity x100") << "QDoubleSpinBox" << "Keyboard_Global_Pressure_Sensitivity" << QVariant(0.5)
                                                   << "Keyboard_Global_Pressure_Sensitivity" << QVariant(50.0);
        QTest::newRow("bend pad sensitivity x100") << "QDoubleSpinBox" << "Keyboard_Global_Bend_Pad_Sensitivity" << QVariant(2.0)
                                                   << "Keyboard_Global_Bend_Pad_Sensitivity" << QVariant(200.0);
        QTest::newRow("row gain x100") << "QDoubleSpinBox" << "Keyboard_Velocity_Gain" << QVariant(-2.54) << "Keyboard_Velocity_Gain" << QVariant(-254.0);
        QTest::newRow("cv gain x100") << "QDoubleSpinBox" << "CV_Out_CV_1_Gain" << QVariant(0.5) << "CV_Out_CV_1_Gain" << QVariant(50.0);
        QTest::newRow("tilt 127 minus") << "QSpinBox" << "Globals_Tilt_Sensitivity" << QVariant(27) << "Globals_Tilt_Sensitivity" << QVariant(100);
        QTest::newRow("LED channel 1") << "QSpinBox" << "Keyboard_Global_LED_Remote_Channel" << QVariant(1)
                                       << "Keyboard_Global_LED_Remote_Channel" << QVariant(0);
        QTest::newRow("USB 2 channel 16") << "QSpinBox" << "Keyboard_Global_USB_2_Channel" << QVariant(16)
                                          << "Keyboard_Global_USB_2_Channel" << QVariant(15);
        QTest::newRow("gate channel") << "QSpinBox" << "CV_Out_Gate_Channel" << QVariant(10) << "CV_Out_Gate_Channel" << QVariant(9);
        QTest::newRow("LED mode off") << "QCheckBox" << "Keyboard_Global_LED_Mode" << QVariant(false) << "Keyboard_Global_LED_Mode" << QVariant(0);
        QTest::newRow("LED mode on") << "QCheckBox" << "Keyboard_Global_LED_Mode" << QVariant(true) << "Keyboard_Global_LED_Mode" << QVariant(1);
        QTest::newRow("articulation") << "QCheckBox" << "CV_Gate_Articulation" << QVariant(true) << "CV_Gate_Articulation" << QVariant(1);
        QTest::newRow("S-trig") << "QCheckBox" << "CV_Gate_S_Trig" << QVariant(false) << "CV_Gate_S_Trig" << QVariant(0);
        QTest::newRow("cv type text") << "QComboBox" << "CV_Out_CV_3_MIDI_Input_Type" << QVariant("Pitch Bend")
                                      << "CV_Out_CV_3_MIDI_Input_Type" << QVariant("Pitch Bend");
        QTest::newRow("bend range") << "QSpinBox" << "Keyboard_Global_Pitch_Bend_Range" << QVariant(2)
                                    << "Keyboard_Global_Pitch_Bend_Range" << QVariant(2);
        QTest::newRow("plain number") << "QSpinBox" << "SEQ_tempo" << QVariant(120) << "SEQ_tempo" << QVariant(120);
        QTest::newRow("plain double") << "QDoubleSpinBox" << "Keyboard_CC_00_Offset" << QVariant(1.5) << "Keyboard_CC_00_Offset" << QVariant(1.5);
        QTest::newRow("plain choice") << "QComboBox" << "Keyboard_Pitch_Bend_Curve" << QVariant("Sine") << "Keyboard_Pitch_Bend_Curve" << QVariant("Sine");
        QTest::newRow("plain check box") << "QCheckBox" << "Keyboard_Global_Velocity_Active" << QVariant(true)
                                         << "Keyboard_Global_Velocity_Active" << QVariant(true);
        QTest::newRow("controller output") << "QComboBox" << "Controller_Global_MIDI_Output_Device" << QVariant("Expander")
                                           << "Controller_Global_MIDI_Output_Device" << QVariant("Expander");
        // The key keeps "Normal" although "All Off" was chosen.
        QTest::newRow("LED refresh stored elsewhere") << "QComboBox" << "Globals_LED_Refresh_Style" << QVariant("All Off")
                                                      << "Globals_LED_Refresh_Style" << QVariant("Normal");
        // The value 2 from a spin box is not stored as 200 under the gain key; the row expects
        // 100.
        QTest::newRow("gain on a widget of another class") << "QSpinBox" << "Globals_Gain" << QVariant(2) << "Globals_Gain" << QVariant(100);
        // An invalid QVariant: no value is expected under the key at all.
        QTest::newRow("unknown family") << "QSpinBox" << "Tempo_Other" << QVariant(7) << "Tempo_Other" << QVariant();
    }
    void conversions()
    {
        QFETCH(QString, className);
        QFETCH(QString, name);
        QFETCH(QVariant, input);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        // Sending is allowed only while syncFlag is set; see editBufferSendRules.
        presets->syncFlag = true;
        QWidget *widget = addWidget(className, name);
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        QSignalSpy focus(presets, SIGNAL(signalClearFocus()));
        QSignalSpy limits(presets, SIGNAL(signalLimitSourceOutputMenus()));

        edit(widget, input);

        // QVariant equality converts between numbers, so 125 and 125.0 compare equal; the type
        // check below tells int from double.
        const QVariant value = presets->editBuffer.value(key);
        QCOMPARE(value, stored);
        if (stored.isValid())
            QCOMPARE(value.type(), stored.type());
        // Marked edited, mirrored into the selected preset and sent, whatever was stored.
        QVERIFY(presets->dirty);
        // Preset_000 is the library entry the fixture selects; after an edit it must match the
        // edit buffer.
        QCOMPARE(presets->jsonMasterMapEDITABLE.value("Preset_000").toMap(), presets->editBuffer);
        QCOMPARE(focus.count(), 1);
        QCOMPARE(limits.count(), 1);
        QCOMPARE(sends.count(), 1);
        // Every edit-buffer send in these tests carries the number 99.
        QCOMPARE(sends.first().at(1).value<uchar>(), uchar(99));
        QCOMPARE(updates.count(), 1);
        // The library view gets an empty map and 4 as its second argument.
        QCOMPARE(updates.first().at(0).toMap(), QVariantMap());
        QCOMPARE(updates.first().at(1).toInt(), 4);
    }

    // Pitch bend range against the min and max put into the limit widgets: 1 gives 58 to 69, 2
    // gives 53 to 74, 7 gives 27 to 100, and 12 or more gives the full 0 to 127.
    void pitchBendLimits_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("1") << 1 << 58 << 69;
        QTest::newRow("2") << 2 << 53 << 74;
        QTest::newRow("7") << 7 << 27 << 100;
        QTest::newRow("12") << 12 << 0 << 127;
        QTest::newRow("13, past the table") << 13 << 0 << 127;
        QTest::newRow("100, the widget's top") << 100 << 0 << 127;
    }
    void pitchBendLimits()
    {
        QFETCH(int, range);
        QFETCH(int, min);
        QFETCH(int, max);
        QSpinBox *maxWidget = nullptr;
        QSpinBox *minWidget = addPitchBendLimits(&maxWidget);
        auto *rangeWidget = static_cast<QSpinBox *>(addWidget("QSpinBox", "Keyboard_Global_Pitch_Bend_Range"));
        // Widened to 1 to 100 so the last row's range fits.
        rangeWidget->setRange(1, 100);
        edit(rangeWidget, range);
        // The range itself is stored unconverted.
        QCOMPARE(presets->editBuffer.value("Keyboard_Global_Pitch_Bend_Range"), QVariant(range));
        QCOMPARE(minWidget->value(), min);
        QCOMPARE(maxWidget->value(), max);
        // The buffer's limits change only when those widgets finish an edit.
        QCOMPARE(presets->editBuffer.value("Keyboard_Pitch_Bend_Min"), QVariant(0));
        // The buffer still holds 0 and 127 because the limit widgets are not wired and never
        // report an edit.
        QCOMPARE(presets->editBuffer.value("Keyboard_Pitch_Bend_Max"), QVariant(127));
    }

    // Turning channel rotation on enables the polyphony number widget, and turning it off disables
    // it again, one signal each time. Off is stored as the int 0, not false.
    void channelRotationEnablesPolyphony()
    {
        QWidget *box = addWidget("QCheckBox", "Keyboard_Global_Channel_Rotation_Active");
        QSignalSpy enable(presets, SIGNAL(signalSetEnableUiParam(QString, bool)));
        edit(box, true);
        edit(box, false);
        QCOMPARE(presets->editBuffer.value("Keyboard_Global_Channel_Rotation_Active"), QVariant(0));
        QCOMPARE(enable.count(), 2);
        QCOMPARE(enable.at(0), (QList<QVariant>{"Keyboard_Global_Polyphony_Number", true}));
        QCOMPARE(enable.at(1), (QList<QVariant>{"Keyboard_Global_Polyphony_Number", false}));
    }

    // A spin box whose editingFinished brings the value last stored from that same box is not an
    // edit: nothing is sent and nothing is marked dirty. Focus is still cleared every time.
    void repeatedSpinBoxEditIsFiltered()
    {
        presets->syncFlag = true;
        QWidget *a = addWidget("QSpinBox", "SEQ_tempo");
        QWidget *b = addWidget("QSpinBox", "SEQ_swing");
        QWidget *gain = addWidget("QDoubleSpinBox", "Globals_Gain");
        QWidget *curve = addWidget("QComboBox", "Keyboard_Velocity_Curve");
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        QSignalSpy focus(presets, SIGNAL(signalClearFocus()));

        edit(a, 50);
        QCOMPARE(sends.count(), 1);
        // Cleared by hand so the next step shows whether the repeat marks the preset again.
        presets->dirty = false;
        edit(a, 50); // focus left the field again: the same edit
        QCOMPARE(sends.count(), 1);
        QVERIFY(!presets->dirty);
        QCOMPARE(focus.count(), 2);

        edit(b, 60);
        presets->dirty = false;
        // b's edit in between does not count; a still holds 50, so sends stays at 2.
        edit(a, 50); // another field came between, but this one is as it was left: no edit
        QCOMPARE(sends.count(), 2);
        QVERIFY(!presets->dirty);
        edit(a, 51);
        QCOMPARE(sends.count(), 3);
        QVERIFY(presets->dirty);

        // Double spin boxes are filtered the same way: two edits to 1.5 add one send, 3 to 4, and
        // store 150.0.
        edit(gain, 1.5);
        edit(gain, 1.5);
        QCOMPARE(sends.count(), 4);
        QCOMPARE(presets->editBuffer.value("Globals_Gain"), QVariant(150.0));

        // Choices are never filtered.
        edit(curve, "Sine");
        edit(curve, "Linear");
        edit(curve, "Sine");
        QCOMPARE(sends.count(), 7);
    }

    // While the controller pane loads, edits are dropped entirely: buffer, library and dirty mark
    // stay as they were and nothing is sent or refreshed. Focus is still cleared once per edit.
    void nothingChangesWhileThePaneLoads()
    {
        presets->syncFlag = true;
        presets->controllerPaneLoading = true;
        QWidget *box = addWidget("QCheckBox", "Controller_Key_Toggle_On_Off");
        QWidget *spin = addWidget("QSpinBox", "SEQ_tempo");
        const ParamMap before = presets->editBuffer;
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        QSignalSpy focus(presets, SIGNAL(signalClearFocus()));
        edit(box, true);
        edit(spin, 99);
        QCOMPARE(presets->editBuffer, before);
        QCOMPARE(presets->jsonMasterMapEDITABLE, presets->jsonMasterMap);
        QVERIFY(!presets->dirty);
        QCOMPARE(sends.count(), 0);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(focus.count(), 2);
    }

    // Controller_Key_* widget names fan out to one key per selected component. The number in
    // Key_Highlight_N goes into the key, the bend pad maps to Controller_Bend_Pad_00_, and
    // channels are stored one lower (10 to 9).
    void paneWritesEverySelectedKey_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QVariantMap>("stored");
        QTest::newRow("note to two keys") << "QSpinBox" << "Controller_Key_Note_Number" << QVariant(64)
                                          << QStringList{"Key_Highlight_3", "Key_Highlight_10"}
                                          << QVariantMap{{"Controller_Key_3_Note_Number", 64}, {"Controller_Key_10_Note_Number", 64}};
        QTest::newRow("bend pad channel") << "QSpinBox" << "Controller_Bend_Pad_Channel" << QVariant(10)
                                          << QStringList{"Bend_Highlight"} << QVariantMap{{"Controller_Bend_Pad_00_Channel", 9}};
        QTest::newRow("key channels") << "QSpinBox" << "Controller_Key_Channel" << QVariant(16)
                                      << QStringList{"Key_Highlight_0", "Key_Highlight_24"}
                                      << QVariantMap{{"Controller_Key_0_Channel", 15}, {"Controller_Key_24_Channel", 15}};
        // The bend pad has no toggle fields: none is written for it.
        QTest::newRow("toggle to key and bend pad") << "QCheckBox" << "Controller_Key_Toggle_On_Off" << QVariant(true)
                                                    << QStringList{"Key_Highlight_3", "Bend_Highlight"}
                                                    << QVariantMap{{"Controller_Key_3_Toggle_On_Off", true}};
        QTest::newRow("layer switch") << "QCheckBox" << "Controller_Key_Controller_Layer_Enable_Disable" << QVariant(true)
                                      << QStringList{"Key_Highlight_12"}
                                      << QVariantMap{{"Controller_Key_12_Controller_Layer_Enable_Disable", true}};
    }
    void paneWritesEverySelectedKey()
    {
        QFETCH(QString, className);
        QFETCH(QString, name);
        QFETCH(QVariant, input);
        QFETCH(QStringList, selection);
        QFETCH(QVariantMap, stored);
        // The selection is set directly, without pressing any component buttons.
        presets->selections = selection;
        QWidget *widget = addWidget(className, name);
        if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setRange(-1, 127);
        const ParamMap before = presets->editBuffer;
        edit(widget, input);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(presets->editBuffer.value(it.key()), it.value());
        // Counts every buffer key whose value differs from before, so a write to any key not
        // listed in the row fails the test.
        int changed = 0;
        for (auto it = presets->editBuffer.cbegin(); it != presets->editBuffer.cend(); ++it)
            changed += before.value(it.key()) != it.value() ? 1 : 0;
        QCOMPARE(changed, stored.size());
    }

    // With no preset selected, the edit still reaches the buffer, marks it dirty and refreshes the
    // view, but no library copy changes.
    void editWithoutSelectedPreset()
    {
        presets->selectedPresetIndex = -1;
        QWidget *spin = addWidget("QSpinBox", "SEQ_tempo");
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));
        edit(spin, 77);
        QCOMPARE(presets->editBuffer.value("SEQ_tempo"), QVariant(77));
        QCOMPARE(presets->jsonMasterMapEDITABLE, presets->jsonMasterMap);
        QVERIFY(presets->dirty);
        QCOMPARE(updates.count(), 1);
    }

    // Without shift, the pressed component replaces the selection, even when it was already a
    // member. With shift, it is toggled, except that the only selected component stays selected.
    // The bend pad can be added like a key.
    void selection_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("replace") << false << QStringList{"Key_Highlight_5", "Key_Highlight_7"} << "Key_Highlight_9"
                                 << QStringList{"Key_Highlight_9"};
        QTest::newRow("replace by a member") << false << QStringList{"Key_Highlight_5", "Key_Highlight_7"}
                                             << "Key_Highlight_5" << QStringList{"Key_Highlight_5"};
        QTest::newRow("shift adds") << true << QStringList{"Key_Highlight_5"} << "Key_Highlight_7"
                                    << QStringList{"Key_Highlight_5", "Key_Highlight_7"};
        QTest::newRow("shift removes the first") << true << QStringList{"Key_Highlight_5", "Key_Highlight_7"}
                                                 << "Key_Highlight_5" << QStringList{"Key_Highlight_7"};
        QTest::newRow("shift keeps the last") << true << QStringList{"Key_Highlight_7"} << "Key_Highlight_7"
                                              << QStringList{"Key_Highlight_7"};
        QTest::newRow("shift adds the bend pad") << true << QStringList{"Key_Highlight_3"} << "Bend_Highlight"
                                                 << QStringList{"Key_Highlight_3", "Bend_Highlight"};
    }
    void selection()
    {
        QFETCH(bool, shift);
        QFETCH(QStringList, before);
        QFETCH(QString, pressed);
        QFETCH(QStringList, after);
        presets->multiSelect = shift;
        presets->selections = before;
        QPushButton button(window.get());
        // The object name is the component the press should select.
        button.setObjectName(pressed);
        QVERIFY(QObject::connect(&button, SIGNAL(pressed()), presets, SLOT(slotSelectControllerLayerKey())));
        QSignalSpy selected(presets, SIGNAL(signalControlLayerSelectedComponents(QStringList)));
        // The slot is wired to pressed(), so a press alone is enough; no release or click is
        // needed.
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(presets->selections, after);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toStringList(), after);
    }

    // The edit buffer is sent only when syncFlag is set and neither presetReceivedFlag nor
    // JSONLoading is.
    void editBufferSendRules_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("receiving");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("sent");
        QTest::newRow("connected") << true << false << false << true;
        QTest::newRow("not connected") << false << false << false << false;
        QTest::newRow("receiving a preset") << true << true << false << false;
        QTest::newRow("loading a preset") << true << false << true << false;
        QTest::newRow("everything blocks") << false << true << true << false;
    }
    void editBufferSendRules()
    {
        QFETCH(bool, connected);
        QFETCH(bool, receiving);
        QFETCH(bool, loading);
        QFETCH(bool, sent);
        presets->syncFlag = connected;
        presets->presetReceivedFlag = receiving;
        presets->JSONLoading = loading;
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        presets->slotSyncEditBufferToDevice();
        QCOMPARE(sends.count(), sent ? 1 : 0);
        if (sent) {
            // The whole buffer goes out, numbered 99.
            QCOMPARE(sends.first().at(0).toMap(), presets->editBuffer);
            QCOMPARE(sends.first().at(1).value<uchar>(), uchar(99));
        }
        // Nothing was queued: once unblocked, one call sends once.
        presets->syncFlag = true;
        presets->presetReceivedFlag = false;
        presets->JSONLoading = false;
        presets->slotSyncEditBufferToDevice();
        QCOMPARE(sends.count(), sent ? 2 : 1);
    }

    // The four slots A to D are the QSettings keys boardPreset0 to boardPreset3, each holding a
    // library index or -1 for empty. The wire column lists the numbers of the messages sent in
    // order. When sending is allowed, the edit buffer goes out as 99 before the slot number.
    void sendToDeviceSlot_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QList<int>>("slotsBefore");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("slotsAfter");
        QTest::addColumn<QList<int>>("wire");
        // Preset 4 leaves slot A and replaces 7 in C.
        QTest::newRow("moves from A to C") << 4 << true << QList<int>{4, -1, 7, -1} << 2 << QList<int>{-1, -1, 4, -1}
                                           << QList<int>{99, 2};
        QTest::newRow("same slot again") << 4 << true << QList<int>{-1, 4, -1, -1} << 1 << QList<int>{-1, 4, -1, -1}
                                         << QList<int>{99, 1};
        // With nothing selected, the slots stay as they were and only the slot number 0 goes out.
        QTest::newRow("no preset selected") << -1 << true << QList<int>{-1, -1, 3, -1} << 0
                                            << QList<int>{-1, -1, 3, -1} << QList<int>{0};
        // While syncFlag is off, the edit buffer is not sent, but slot D still takes preset 2 and
        // its number 3 goes out.
        QTest::newRow("edit buffer blocked") << 2 << false << QList<int>{-1, -1, -1, -1} << 3
                                             << QList<int>{-1, -1, -1, 2} << QList<int>{3};
    }
    void sendToDeviceSlot()
    {
        QFETCH(int, selected);
        QFETCH(bool, connected);
        QFETCH(QList<int>, slotsBefore);
        QFETCH(int, button);
        QFETCH(QList<int>, slotsAfter);
        QFETCH(QList<int>, wire);
        presets->selectedPresetIndex = selected;
        presets->syncFlag = connected;
        for (int slot = 0; slot < 4; ++slot)
            QSettings().setValue(QStringLiteral("boardPreset%1").arg(slot), slotsBefore.at(slot));
        LibraryListStub list(presets);
        QPushButton send(window.get());
        // The digit after syncPreset is the device slot this button stands for.
        send.setObjectName(QStringLiteral("syncPreset%1").arg(button));
        QVERIFY(QObject::connect(&send, SIGNAL(clicked()), presets, SLOT(slotSyncEditBufferToDevicePreset())));
        QSignalSpy sends(presets, SIGNAL(signalSysExEncodePreset(QVariantMap, uchar)));
        QSignalSpy updates(presets, SIGNAL(signalUpdateLibraryPresetsUi(QVariantMap, int, int)));

        send.click();

        QList<int> slotsNow;
        for (int slot = 0; slot < 4; ++slot)
            slotsNow << QSettings().value(QStringLiteral("boardPreset%1").arg(slot)).toInt();
        QCOMPARE(slotsNow, slotsAfter);
        QCOMPARE(updates.count(), 1);
        // The view refresh carries an empty map, 3, and the pressed button's slot.
        QCOMPARE(updates.first(), (QList<QVariant>{QVariantMap(), 3, button}));
        QList<int> numbers;
        // qAsConst keeps the range-for from detaching the spy's list.
        for (const QList<QVariant> &message : qAsConst(sends))
            numbers << message.at(1).value<uchar>();
        QCOMPARE(numbers, wire);
    }
};

VELKORA_TEST_MAIN(TestPresetEdits)
#include "tst_presetedits.moc"
