// The road of an edit through the real main window: a widget edit lands in the edit buffer
// and the working copy in device units, marks the preset and makes exactly one preset message;
// showing a preset is never an edit.
#include "apptestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// Drives the real main window through the EditorTestCase fixture: each test starts an editor on a
// library of three numbered presets and stops it afterwards. A test changes values either as a
// user would (typing, picking a combo entry, clicking) or by handing a map to
// slotUpdateParametersUi, which only shows a preset. It then checks the edit buffer, the working
// copy of the selected preset, the dirty flag and its star in the list, and the recorded outgoing
// messages, reading message n back through decoded(n). Sending depends on syncFlag, so tests that
// expect a message set it first.
class TestEditRoad : public EditorTestCase
{
    Q_OBJECT

private:
    // Selecting all first makes the typed text replace the box's contents instead of joining them;
    // Return then ends the edit, so the box has taken the text before the test reads any value.
    void type(QAbstractSpinBox *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

private slots:
    void init()
    {
        // Three library presets give list rows 0 to 2; factoryImportSendsOnce counts on that when
        // it expects a fourth row, and repeatedValueAfterRefreshIsAnEdit loads row 1.
        startEditor(EditorHome::numberedNames(3));
    }
    void cleanup() { stopEditor(); }

    void widgetEdit_data();
    void widgetEdit();
    void noMessageWhileUnsynchronised();
    void refreshFromFactoryPresetIsNoEdit_data();
    void refreshFromFactoryPresetIsNoEdit();
    void refreshShows_data();
    void refreshShows();
    void keysWithoutWidgetsAreIgnored();
    void foreignComboTextIsKept();
    void thresholdsRelaxBeforeAPresetIsShown();
    void valuesShownAreNotStored_data();
    void valuesShownAreNotStored();
    void untouchedValuesStayAsStored_data();
    void untouchedValuesStayAsStored();
    void channelRotationFollowsTheRefresh();
    void chainFieldsAreReadOnly();
    void revertSendsOnce();
    void ledModeIsAnEdit();
    void factoryImportSendsOnce();
    void repeatedValueAfterRefreshIsAnEdit();
};

void TestEditRoad::widgetEdit_data()
{
    // Each row names the widget, what to enter in it (combo text, typed text, or a click), the
    // edit-buffer key it writes and the value expected there in device units.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("combo") << "Keyboard_Velocity_Curve" << "Exponential"
                           << "Keyboard_Velocity_Curve" << QVariant("Exponential");
    // Channels are shown from 1 and stored from 0, so typing 5 stores 4; the pane channel row
    // below types 3 and stores 2.
    QTest::newRow("spin box, channel") << "CV_Out_CV_1_Channel" << "5" << "CV_Out_CV_1_Channel" << QVariant(4);
    // Tilt is stored reversed against 127: typing 100 stores 27, just as a stored 40 is shown as
    // 87 in valuesShownAreNotStored.
    QTest::newRow("spin box, tilt") << "Globals_Tilt_Sensitivity" << "100" << "Globals_Tilt_Sensitivity"
                                    << QVariant(27);
    QTest::newRow("spin box, plain") << "Keyboard_Velocity_Max" << "99" << "Keyboard_Velocity_Max" << QVariant(99);
    // Gains and sensitivities are shown in hundredths of the stored number: 1.5 stores 150 and
    // 0.75 stores 75.
    QTest::newRow("double spin box, gain") << "Keyboard_Velocity_Gain" << "1.5" << "Keyboard_Velocity_Gain"
                                           << QVariant(150);
    QTest::newRow("double spin box, sensitivity") << "Keyboard_Global_Pressure_Sensitivity" << "0.75"
                                                  << "Keyboard_Global_Pressure_Sensitivity" << QVariant(75);
    // The stored value is left empty here because the test works it out from the box's state
    // before the click.
    QTest::newRow("check box") << "CV_Gate_Articulation" << "click" << "CV_Gate_Articulation" << QVariant();
    // The controller pane's widgets carry no key number; in a freshly started editor their edits
    // land on key 0's keys.
    QTest::newRow("controller pane note") << "Controller_Key_Note_Number" << "64"
                                          << "Controller_Key_0_Note_Number" << QVariant(64);
    QTest::newRow("controller pane channel") << "Controller_Key_Channel" << "3" << "Controller_Key_0_Channel"
                                             << QVariant(2);
}

void TestEditRoad::widgetEdit()
{
    QFETCH(QString, widget);
    QFETCH(QString, input);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    EditorWindow &e = *editor;
    // Without this the edit would change the buffer but send nothing, as
    // noMessageWhileUnsynchronised shows.
    e.presets()->syncFlag = true;
    QVERIFY(!e.presets()->dirty);
    QCOMPARE(e.messages->count(), 0);

    QWidget *target = e.widget<QWidget>(widget);
    QVERIFY(target);
    if (auto *combo = qobject_cast<QComboBox *>(target)) {
        const int index = combo->findText(input);
        // The entry must differ from the current one, or setCurrentIndex changes nothing and no
        // edit happens.
        QVERIFY(index >= 0 && index != combo->currentIndex());
        combo->setCurrentIndex(index);
    } else if (auto *box = qobject_cast<QCheckBox *>(target)) {
        // A click flips the box, so the expected value is the opposite of its state now, as 0 or
        // 1.
        stored = box->isChecked() ? 0 : 1;
        box->click();
    } else {
        // Every remaining row names a spin box or a double spin box, and both take typed text.
        type(static_cast<QAbstractSpinBox *>(target), input);
    }

    // On failure, the message shows what the edit buffer actually holds.
    QVERIFY2(sameValue(e.presets()->editBuffer.value(key), stored),
             qPrintable(e.presets()->editBuffer.value(key).toString()));
    QVERIFY(sameValue(e.workingCopy(0).value(key), stored));
    QVERIFY(e.presets()->dirty);
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0* ]"));
    QVERIFY(e.widget<QPushButton>("saveButton")->isEnabled());
    QVERIFY(e.widget<QPushButton>("revertButton")->isEnabled());

    // Exactly one message per edit; its first argument holds the message bytes, whose length is
    // checked before decoded(0) reads the key back.
    QCOMPARE(e.messages->count(), 1);
    QCOMPARE(e.messages->at(0).at(0).toByteArray().size(), 601);
    QVERIFY(sameValue(e.decoded(0).value(key), stored));
}

void TestEditRoad::noMessageWhileUnsynchronised()
{
    EditorWindow &e = *editor;
    // The fixture starts unsynchronised; edits still reach the edit buffer, as the value 90 shows,
    // yet nothing is sent.
    QVERIFY(!e.presets()->syncFlag);
    e.widget<QComboBox>("Keyboard_Velocity_Curve")->setCurrentIndex(2);
    type(e.widget<QSpinBox>("Keyboard_Velocity_Max"), "90");
    QCOMPARE(e.presets()->editBuffer.value("Keyboard_Velocity_Max"), QVariant(90));
    QCOMPARE(e.messages->count(), 0);
}

void TestEditRoad::refreshFromFactoryPresetIsNoEdit_data()
{
    QTest::addColumn<QString>("name");
    // Each row loads one factory preset file from the program's resources.
    for (const char *name : {"Basic 2.0", "Aftertouch and Modulation", "MPE and Sequencer",
                             "Drums and Clips 2.0", "Reason Controls", "RazurirarIverizeda"})
        QTest::newRow(name) << name;
}

void TestEditRoad::refreshFromFactoryPresetIsNoEdit()
{
    QFETCH(QString, name);
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    QVERIFY(e.presets()->slotLoadPresetFileIntoEditBuffer(
        QStringLiteral(":factorypresets/resources/factorypresets/%1.velkorapreset").arg(name)));
    const ParamMap preset = e.presets()->editBuffer;
    // Showing the very map already in the edit buffer must neither send a message nor mark the
    // preset.
    e->slotUpdateParametersUi(preset);

    QCOMPARE(e.messages->count(), 0);
    QVERIFY(!e.presets()->dirty);
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0 ]"));
    QCOMPARE(e.presets()->editBuffer, preset);
    QVERIFY(!e.widget<QPushButton>("saveButton")->isEnabled());
    // Every value shown is the value stored.
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (auto *combo = e.widget<QComboBox>(it.key())) {
            QString text = it.value().toString();
            // For the CV Out input types the combo drops " CV Out" from the stored text, so
            // "Velocity CV Out CV" is shown as "Velocity CV".
            if (it.key().startsWith("CV_Out_CV") && it.key().endsWith("MIDI_Input_Type"))
                text.remove(" CV Out");
            QCOMPARE(combo->currentText(), text);
        }
    }
}

void TestEditRoad::refreshShows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    // Check boxes show any value above 0 (1, 2, true) as checked, and 0 or -3 as unchecked.
    QTest::newRow("check box 0") << "CV_Gate_S_Trig" << QVariant(0) << "unchecked";
    QTest::newRow("check box -3") << "CV_Gate_S_Trig" << QVariant(-3) << "unchecked";
    QTest::newRow("check box 1") << "CV_Gate_S_Trig" << QVariant(1) << "checked";
    QTest::newRow("check box 2") << "Keyboard_Global_LED_Mode" << QVariant(2) << "checked";
    QTest::newRow("check box true") << "CV_Gate_Articulation" << QVariant(true) << "checked";
    QTest::newRow("input type") << "CV_Out_CV_1_MIDI_Input_Type" << QVariant("Pitch CV") << "Pitch CV";
    QTest::newRow("input type with CV Out") << "CV_Out_CV_2_MIDI_Input_Type" << QVariant("Velocity CV Out CV")
                                            << "Velocity CV";
    // Combo texts must match exactly: a different letter case or a trailing blank leaves the combo
    // blank.
    QTest::newRow("other letter case") << "Keyboard_Velocity_Curve" << QVariant("LINEAR") << "";
    QTest::newRow("trailing blank") << "Keyboard_Velocity_Curve" << QVariant("Linear ") << "";
    // A remote channel of 15 is shown as "16", one-based.
    QTest::newRow("channel") << "Keyboard_Global_LED_Remote_Channel" << QVariant(15) << "16";
    QTest::newRow("output device") << "Controller_Global_MIDI_Output_Device" << QVariant("Expander") << "Expander";
}

// What a stored value looks like in its widget; nothing of it is an edit.
void TestEditRoad::refreshShows()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    // The value goes straight into the edit buffer, past any widget, so only the refresh can show
    // it.
    e.presets()->editBuffer.insert(key, stored);
    e->slotUpdateParametersUi(e.presets()->editBuffer);
    QWidget *widget = e.widget<QWidget>(key);
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        QCOMPARE(box->isChecked() ? QString("checked") : QString("unchecked"), shown);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        QCOMPARE(combo->currentText(), shown);
    else
        QCOMPARE(static_cast<QSpinBox *>(widget)->text(), shown);
    QCOMPARE(e.presets()->editBuffer.value(key), stored);
    QCOMPARE(e.messages->count(), 0);
    QVERIFY(!e.presets()->dirty);
}

// Keys without a widget of their own, and an empty map, change nothing.
void TestEditRoad::keysWithoutWidgetsAreIgnored()
{
    EditorWindow &e = *editor;
    auto *note = e.widget<QSpinBox>("Controller_Key_Note_Number");
    const int shownNote = note->value();
    const ParamMap before = e.presets()->editBuffer;
    // Neither the empty map nor these keys move any widget: key 0's note stays as shown in the
    // pane, and names, CC gains and sequencer bounds have no widget to fill.
    e->slotUpdateParametersUi(QVariantMap());
    e->slotUpdateParametersUi(QVariantMap{{"Controller_Key_0_Note_Number", 99}, {"Preset_Name", "x"},
                                          {"Keyboard_CC_03_Gain", 5}, {"SEQ_KB_lower", 3}});
    QCOMPARE(note->value(), shownNote);
    QCOMPARE(e.presets()->editBuffer, before);
    QCOMPARE(e.messages->count(), 0);
}

// A text the list lacks shows blank, stays in the preset, and a blank combo stores nothing.
void TestEditRoad::foreignComboTextIsKept()
{
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    // "linear" differs in case from the list's "Linear", so the combo cannot find it and sits at
    // index -1.
    e.presets()->editBuffer.insert("Keyboard_Velocity_Curve", "linear");
    e->slotUpdateParametersUi(e.presets()->editBuffer);
    auto *combo = e.widget<QComboBox>("Keyboard_Velocity_Curve");
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(e.presets()->editBuffer.value("Keyboard_Velocity_Curve"), QVariant("linear"));
    QCOMPARE(e.messages->count(), 0);
    QVERIFY(!e.presets()->dirty);

    // A blank combo reporting itself (as the program might make it) stores nothing.
    emit combo->currentIndexChanged(-1);
    QCOMPARE(e.presets()->editBuffer.value("Keyboard_Velocity_Curve"), QVariant("linear"));
    QCOMPARE(e.messages->count(), 0);

    // Picking a real entry is an edit: it replaces the foreign text and sends one message.
    combo->setCurrentIndex(combo->findText("Linear"));
    QCOMPARE(e.presets()->editBuffer.value("Keyboard_Velocity_Curve"), QVariant("Linear"));
    QCOMPARE(e.messages->count(), 1);
}

// A preset is never shown clamped to the limits the one before it set.
void TestEditRoad::thresholdsRelaxBeforeAPresetIsShown()
{
    EditorWindow &e = *editor;
    auto *on = e.widget<QSpinBox>("Globals_On_Thresh");
    auto *off = e.widget<QSpinBox>("Globals_Off_Thresh");
    // Each pair lies outside the limits the one before it set.
    const QList<QPair<int, int>> pairs{{10, 5}, {4, 1}, {20, 12}, {3, 2}};
    for (const auto &pair : pairs) {
        e.presets()->editBuffer.insert("Globals_On_Thresh", pair.first);
        e.presets()->editBuffer.insert("Globals_Off_Thresh", pair.second);
        e->slotUpdateParametersUi(e.presets()->editBuffer);
        QCOMPARE(on->value(), pair.first);
        QCOMPARE(off->value(), pair.second);
        // The pair stays coupled after each refresh: On's minimum is Off + 1, and Off's maximum is
        // On - 1.
        QCOMPARE(on->minimum(), pair.second + 1);
        QCOMPARE(off->maximum(), pair.first - 1);
        QCOMPARE(e.presets()->editBuffer.value("Globals_On_Thresh"), QVariant(pair.first));
        QCOMPARE(e.presets()->editBuffer.value("Globals_Off_Thresh"), QVariant(pair.second));
    }
    QCOMPARE(e.messages->count(), 0);
}

void TestEditRoad::valuesShownAreNotStored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("shown");

    // Gain -100 is shown as -1.0 and 20 as 0.2; 300 stops at the widget's top of 2.54, and a
    // global gain of 5 stops at its bottom of 0.10.
    QTest::newRow("gain -100") << "Keyboard_Velocity_Gain" << QVariant(-100) << -1.0;
    QTest::newRow("gain 20") << "Keyboard_Velocity_Gain" << QVariant(20) << 0.2;
    QTest::newRow("gain past 2.54") << "Keyboard_Velocity_Gain" << QVariant(300) << 2.54;
    QTest::newRow("global gain below 0.10") << "Globals_Gain" << QVariant(5) << 0.1;
    // Channel 0 is shown at the bottom of the box, 1, and channel 20 at its top, 16.
    QTest::newRow("channel 0") << "CV_Out_CV_1_Channel" << QVariant(0) << 1.0;
    // Tilt 40 is shown as 127 - 40 = 87; a stored 200 lies past 127 and is shown as 0.
    QTest::newRow("tilt 40") << "Globals_Tilt_Sensitivity" << QVariant(40) << 87.0;
    QTest::newRow("tilt past 127") << "Globals_Tilt_Sensitivity" << QVariant(200) << 0.0;
    QTest::newRow("bend pad 24 shows 1.00") << "Keyboard_Global_Bend_Pad_Sensitivity" << QVariant(24) << 1.0;
    QTest::newRow("bend pad 30 shows 0.50") << "Keyboard_Global_Bend_Pad_Sensitivity" << QVariant(30) << 0.5;
    QTest::newRow("pressure 1 shows 0.25") << "Keyboard_Global_Pressure_Sensitivity" << QVariant(1) << 0.25;
    QTest::newRow("channel past 16") << "CV_Out_CV_1_Channel" << QVariant(20) << 16.0;
    QTest::newRow("on threshold past 20") << "Globals_On_Thresh" << QVariant(30) << 20.0;
}

// A value its widget cannot show is shown as the widget can and stays in the preset as stored.
void TestEditRoad::valuesShownAreNotStored()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(double, shown);
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    e.presets()->editBuffer.insert(key, stored);
    const ParamMap before = e.presets()->editBuffer;
    e->slotUpdateParametersUi(e.presets()->editBuffer);
    QWidget *widget = e.widget<QWidget>(key);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget))
        QCOMPARE(spin->value(), shown);
    else
        QCOMPARE(double(static_cast<QSpinBox *>(widget)->value()), shown);
    // The whole buffer is compared, so a widget clamping its display writes nothing back.
    QCOMPARE(e.presets()->editBuffer, before);
    QCOMPARE(e.messages->count(), 0);
    QVERIFY(!e.presets()->dirty);
}

void TestEditRoad::untouchedValuesStayAsStored_data()
{
    QTest::addColumn<QVariantMap>("values");
    // Each row holds values that the widgets would show clamped, substituted or blank.
    QTest::newRow("sensitivities") << QVariantMap{{"Keyboard_Global_Pressure_Sensitivity", 1},
                                                  {"Keyboard_Global_Bend_Pad_Sensitivity", 1},
                                                  {"Globals_Tilt_Sensitivity", 200}};
    QTest::newRow("bend pad substituted") << QVariantMap{{"Keyboard_Global_Bend_Pad_Sensitivity", 30}};
    QTest::newRow("gains") << QVariantMap{{"Keyboard_Velocity_Gain", 300}, {"CV_In_CV_1_Gain", -400},
                                          {"Globals_Gain", 5}};
    QTest::newRow("thresholds crossed") << QVariantMap{{"Globals_On_Thresh", 5}, {"Globals_Off_Thresh", 9}};
    QTest::newRow("threshold past its range") << QVariantMap{{"Globals_On_Thresh", 30}, {"Globals_Off_Thresh", 25}};
    QTest::newRow("channels and plain numbers") << QVariantMap{{"CV_Out_CV_1_Channel", 20},
                                                               {"Keyboard_Global_Transpose", 20},
                                                               {"Keyboard_Velocity_Min", 200}};
    QTest::newRow("texts the lists lack") << QVariantMap{{"Keyboard_CC_00_Source", "Key Pitch"},
                                                         {"Keyboard_Velocity_MIDI_Output_Device", "Disabled"}};
}

// A library preset whose values its widgets cannot show, loaded by a double-click and edited
// in one other widget: the one message carries every other value exactly as stored.
void TestEditRoad::untouchedValuesStayAsStored()
{
    QFETCH(QVariantMap, values);
    // The editor started by init is dropped first, so that the one made next starts from the
    // library written here.
    editor.reset();
    QJsonObject odd = QJsonObject::fromVariantMap(values);
    odd.insert("Preset_Name", "Odd");
    home->writeLibrary(QJsonObject{{"Preset_000", QJsonObject{{"Preset_Name", "Plain"}}}, {"Preset_001", odd}});
    editor = std::make_unique<EditorWindow>();
    EditorWindow &e = *editor;
    e->show();
    // The window must be on screen before the double-click can reach the list.
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    e.presets()->syncFlag = true;

    // Double-clicking row 1 loads the "Odd" preset into the edit buffer and selects it.
    e.doubleClickRow(1);
    QCOMPARE(e.presets()->selectedPresetIndex, 1);
    const ParamMap stored = e.workingCopy(1);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(sameValue(stored.value(it.key()), it.value()), qPrintable(it.key()));
    QCOMPARE(e.presets()->editBuffer, stored);
    // Messages from loading are cleared, so the count below holds only the edit.
    e.messages->clear();

    auto *curve = e.widget<QComboBox>("Keyboard_Velocity_Curve");
    curve->setFocus();
    // Down moves the curve one entry along the list, to "Logarithmic".
    QTest::keyClick(curve, Qt::Key_Down);
    QCOMPARE(curve->currentText(), QString("Logarithmic"));

    ParamMap expected = stored;
    expected.insert("Keyboard_Velocity_Curve", "Logarithmic");
    QCOMPARE(e.presets()->editBuffer, expected);
    QCOMPARE(e.workingCopy(1), expected);
    QCOMPARE(e.messages->count(), 1);
    // Comparing the sent parameter bytes with those made from the expected map shows that every
    // untouched value travelled exactly as stored.
    QCOMPARE(presetParameterBytes(e.messages->at(0).at(0).toByteArray()), presetParameterBytes(expected));
    // Index 0 is the edit's message, since the list was cleared before it.
    const ParamMap atDevice = e.decoded(0);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(sameValue(atDevice.value(it.key()), it.value()), qPrintable(it.key()));
}

void TestEditRoad::channelRotationFollowsTheRefresh()
{
    EditorWindow &e = *editor;
    auto *polyphony = e.widget<QSpinBox>("Keyboard_Global_Polyphony_Number");
    // Channel rotation turned on enables the polyphony box, and turned off by the next refresh
    // disables it again; neither marks the preset.
    e.presets()->editBuffer.insert("Keyboard_Global_Channel_Rotation_Active", 1);
    e->slotUpdateParametersUi(e.presets()->editBuffer);
    QVERIFY(e.widget<QCheckBox>("Keyboard_Global_Channel_Rotation_Active")->isChecked());
    QVERIFY(polyphony->isEnabled());
    e.presets()->editBuffer.insert("Keyboard_Global_Channel_Rotation_Active", 0);
    e->slotUpdateParametersUi(e.presets()->editBuffer);
    QVERIFY(!polyphony->isEnabled());
    QVERIFY(!e.presets()->dirty);
}

void TestEditRoad::chainFieldsAreReadOnly()
{
    // The sequencer chain fields are read-only and show "ABCD" in a fresh editor.
    for (const char *name : {"SEQ_track_1_chain", "SEQ_track_2_chain", "SEQ_track_3_chain"}) {
        auto *chain = editor->widget<QLineEdit>(name);
        QVERIFY(chain->isReadOnly());
        QCOMPARE(chain->text(), QString("ABCD"));
    }
}

void TestEditRoad::revertSendsOnce()
{
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    type(e.widget<QSpinBox>("Keyboard_Velocity_Max"), "90");
    // The edit sends one message; reverting sends a second carrying the stored 127, and it clears
    // both the star and the dirty flag.
    QCOMPARE(e.messages->count(), 1);
    e->slotRevertPreset();
    QCOMPARE(e.messages->count(), 2);
    QCOMPARE(e.widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 127);
    QCOMPARE(e.decoded(1).value("Keyboard_Velocity_Max"), QVariant(127));
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0 ]"));
    QVERIFY(!e.presets()->dirty);
}

void TestEditRoad::ledModeIsAnEdit()
{
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    // The LED mode menu starts on Normal; choosing All Off is an edit like any widget's.
    QVERIFY(e->ledNormalAction->isChecked());
    e->ledAllOffAction->trigger();
    QCOMPARE(e.presets()->editBuffer.value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QCOMPARE(e.workingCopy(0).value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QVERIFY(e.presets()->dirty);
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0* ]"));
    QCOMPARE(e.messages->count(), 1);
    QCOMPARE(e.decoded(0).value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QVERIFY(e->ledAllOffAction->isChecked());
}

void TestEditRoad::factoryImportSendsOnce()
{
    EditorWindow &e = *editor;
    e.presets()->syncFlag = true;
    QAction *drums = nullptr;
    // The factory preset action is found by its object name.
    for (QAction *action : e->findChildren<QAction *>())
        if (action->objectName() == "Drums and Clips 2.0")
            drums = action;
    QVERIFY(drums);
    drums->trigger();
    // The import adds a fourth row with the preset's own name, which writes "&" where the action's
    // name has "and".
    QCOMPARE(e.listTexts().size(), 4);
    QCOMPARE(e.listTexts().at(3), QString("[ Drums & Clips 2.0 ]"));
    // The import sends one message, carrying the imported preset as it now stands in the edit
    // buffer.
    QCOMPARE(e.messages->count(), 1);
    QCOMPARE(e.decoded(0).value("Keyboard_Velocity_Curve"),
             e.presets()->editBuffer.value("Keyboard_Velocity_Curve"));
}

// A value typed again after another preset was shown is an edit again.
void TestEditRoad::repeatedValueAfterRefreshIsAnEdit()
{
    EditorWindow &e = *editor;
    auto *max = e.widget<QSpinBox>("Keyboard_Velocity_Max");
    type(max, "90");
    // The flag is cleared by hand, so the check after loading sees only what the load itself does.
    e.presets()->dirty = false;
    // Row 1 holds a maximum of 127, so loading it moves the box from 90 to 127 without an edit.
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(1));
    QCOMPARE(max->value(), 127);
    QVERIFY(!e.presets()->dirty);
    // The same text typed again must still count as an edit; a check against the last value typed
    // would miss it.
    type(max, "90");
    QCOMPARE(e.presets()->editBuffer.value("Keyboard_Velocity_Max"), QVariant(90));
    QVERIFY(e.presets()->dirty);
}

VELKORA_TEST_MAIN(TestEditRoad)
#include "tst_editroad.moc"
