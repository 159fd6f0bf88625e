// A preset from the device shown in the real main window, against the device emulator over the
// test JACK server: what the widgets cannot show stays as the device holds it, and the threshold
// pair is coupled, so the one message an edit sends carries every untouched value as it was.
#include "devicetestsupport.h"
#include "dialoganswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

using namespace MidiTest;

class TestDeviceRefresh : public DeviceTestCase
{
    Q_OBJECT

private:
    MainWindow *window() const { return editor->window.get(); }
    // The device's edit buffer holds the editor's defaults with these values (and a velocity
    // maximum of 77); the editor links and takes it by "Velkora to Editor".
    void takeFromDevice(const QVariantMap &values)
    {
        DialogAnswers answers;
        answers.then(DialogAnswers::click("Velkora to Editor"));
        editor = std::make_unique<EditorWindow>();
        QVariantMap preset = editor->presets()->defaultParamMap;
        preset.insert(QStringLiteral("Keyboard_Velocity_Max"), 77);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            preset.insert(it.key(), it.value());
        presets->setPreset(EmulatorPresets::editBufferSlot, preset);
        window()->show();
        QVERIFY(waitUntil([&] { return window()->deviceLinked && answers.allAnswered(); }, 15000));
        QVERIFY(waitUntil([&] { return editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value() == 77; }, 5000));
        QTest::qWait(300);
        presets->clearCounts();
    }
    // Exactly one preset stored in the device's edit buffer, and no more arriving after it.
    bool storedOnce()
    {
        if (!waitUntil([&] { return presets->stored(EmulatorPresets::editBufferSlot) >= 1; }, 5000))
            return false;
        QTest::qWait(400);
        return presets->stored(EmulatorPresets::editBufferSlot) == 1;
    }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        plugEmulatorWithPresets(QStringLiteral("Velkora Refresh Test"));
    }
    void cleanupTestCase() { unplugEmulator(); }
    void init()
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(EditorHome::numberedNames(2));
        emulator->clearReceived();
        presets->clearCounts();
    }
    void cleanup() { stopEditor(); }

    void untouchedValuesStayAsTheDeviceHoldsThem_data();
    void untouchedValuesStayAsTheDeviceHoldsThem();
    void thresholdsCoupledAfterADevicePreset();
    void controllerPaneShowsTheDevicePreset_data();
    void controllerPaneShowsTheDevicePreset();
};

void TestDeviceRefresh::untouchedValuesStayAsTheDeviceHoldsThem_data()
{
    QTest::addColumn<QVariantMap>("gains");
    QTest::newRow("gain 255") << QVariantMap{{"Keyboard_Velocity_Gain", 255}};
    // 16-bit gains whose high byte is not 0: the checksum adds only their low bytes.
    QTest::newRow("gains 300 and -400") << QVariantMap{{"Keyboard_Velocity_Gain", 300}, {"CV_In_CV_1_Gain", -400}};
}

// Values the widgets cannot show (sensitivities, gains, a crossed threshold pair, a channel, a
// choice the list lacks) come back to the device unchanged with the edit of one other widget.
void TestDeviceRefresh::untouchedValuesStayAsTheDeviceHoldsThem()
{
    QFETCH(QVariantMap, gains);
    QVariantMap odd{{"Keyboard_Global_Pressure_Sensitivity", 1},
                    {"Keyboard_Global_Bend_Pad_Sensitivity", 1},
                    {"Globals_Tilt_Sensitivity", 200},
                    {"Globals_Gain", 5},
                    {"Globals_On_Thresh", 5},
                    {"Globals_Off_Thresh", 9},
                    {"CV_Out_CV_2_Channel", 20},
                    {"Keyboard_CC_00_Source", "Key Pitch"}};
    for (auto it = gains.cbegin(); it != gains.cend(); ++it)
        odd.insert(it.key(), it.value());
    takeFromDevice(odd);
    if (QTest::currentTestFailed())
        return;
    const ParamMap shown = editor->presets()->editBuffer;
    for (auto it = odd.cbegin(); it != odd.cend(); ++it)
        QVERIFY2(sameValue(shown.value(it.key()), it.value()), qPrintable(it.key()));
    QCOMPARE(editor->widget<QDoubleSpinBox>("Keyboard_Global_Pressure_Sensitivity")->value(), 0.25);
    QCOMPARE(editor->widget<QComboBox>("Keyboard_CC_00_Source")->currentIndex(), -1);

    auto *curve = editor->widget<QComboBox>("Keyboard_Velocity_Curve");
    curve->setFocus();
    QTest::keyClick(curve, Qt::Key_Down);
    QCOMPARE(curve->currentText(), QString("Logarithmic"));
    QVERIFY(storedOnce());

    ParamMap expected = shown;
    expected.insert("Keyboard_Velocity_Curve", "Logarithmic");
    QCOMPARE(presets->parameters(EmulatorPresets::editBufferSlot), presetParameterBytes(expected));
    const QVariantMap atDevice = presets->decoded(EmulatorPresets::editBufferSlot);
    for (auto it = odd.cbegin(); it != odd.cend(); ++it)
        QVERIFY2(sameValue(atDevice.value(it.key()), it.value()), qPrintable(it.key()));
    QCOMPARE(atDevice.value("Keyboard_Velocity_Curve").toString(), QString("Logarithmic"));
    QCOMPARE(presets->refused(), 0);
}

// After a preset from the device the pair is coupled: Key Off stepped up stops at Key On - 1,
// and the one message carries off below on.
void TestDeviceRefresh::thresholdsCoupledAfterADevicePreset()
{
    takeFromDevice({{"Globals_On_Thresh", 9}, {"Globals_Off_Thresh", 4}});
    if (QTest::currentTestFailed())
        return;
    auto *on = window()->globalsOnThresh;
    auto *off = window()->globalsOffThresh;
    QCOMPARE(on->value(), 9);
    QCOMPARE(off->value(), 4);
    QCOMPARE(off->maximum(), 8);
    QCOMPARE(on->minimum(), 5);

    off->setFocus();
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(off, Qt::Key_Up);
    QTest::keyClick(off, Qt::Key_Return);
    QCOMPARE(off->value(), 8);
    QVERIFY(storedOnce());
    const QVariantMap atDevice = presets->decoded(EmulatorPresets::editBufferSlot);
    QCOMPARE(atDevice.value("Globals_Off_Thresh").toInt(), 8);
    QCOMPARE(atDevice.value("Globals_On_Thresh").toInt(), 9);
}

void TestDeviceRefresh::controllerPaneShowsTheDevicePreset_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("Velkora to Editor") << "Velkora to Editor";
    QTest::newRow("slot B") << "Slot B";
}

// On the Controller tab with key 3 selected, a preset from the device shows the device's values
// of key 3 in the pane, and its enabled fields; Return in the note field and Save then keep them,
// not the previous preset's.
void TestDeviceRefresh::controllerPaneShowsTheDevicePreset()
{
    QFETCH(QString, road);
    const bool fromSlot = road == "Slot B";
    home->writeLibrary(QJsonObject{{"Preset_000",
                                    QJsonObject{{"Preset_Name", "Preset 0"},
                                                {"Controller_Key_3_Note_Number", 50},
                                                {"Controller_Key_3_Keyboard_Layer_Enable_Disable", false},
                                                {"Controller_Key_3_Toggle_On_Off", true}}},
                                   {"Preset_001", QJsonObject{{"Preset_Name", "Preset 1"}}}});
    // Silent until the pane is set up, so that the sync dialog comes after.
    DeviceEmulator::Identity silent;
    silent.answer = false;
    emulator->setIdentity(silent);
    editor = std::make_unique<EditorWindow>();
    QVariantMap device = editor->presets()->defaultParamMap;
    device.insert(QStringLiteral("Controller_Key_3_Note_Number"), 70);
    device.insert(QStringLiteral("Controller_Key_3_Keyboard_Layer_Enable_Disable"), true);
    device.insert(QStringLiteral("Controller_Key_3_Toggle_On_Off"), false);
    presets->setPreset(fromSlot ? 1 : EmulatorPresets::editBufferSlot, device);
    window()->show();

    QTabBar *tabs = editor->widget<QTabWidget>("tabWidget")->tabBar();
    int controllerTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).contains("Controller", Qt::CaseInsensitive))
            controllerTab = i;
    QVERIFY(controllerTab >= 0);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(controllerTab).center());
    QTest::mouseClick(editor->widget<QPushButton>("Key_Highlight_3"), Qt::LeftButton);
    auto *note = editor->widget<QSpinBox>("Controller_Key_Note_Number");
    auto *toggle = editor->widget<QCheckBox>("Controller_Key_Toggle_On_Off");
    QCOMPARE(note->value(), 50);
    QVERIFY(toggle->isEnabled() && toggle->isChecked());

    DialogAnswers answers;
    answers.then(DialogAnswers::click(fromSlot ? "Editor to Velkora" : "Velkora to Editor"));
    emulator->setIdentity(DeviceEmulator::Identity());
    QVERIFY(waitUntil([&] { return window()->deviceLinked && answers.allAnswered(); }, 15000));
    if (fromSlot) {
        QVERIFY(waitUntil([&] { return presets->stored(EmulatorPresets::editBufferSlot) == 1; }, 5000));
        QVERIFY(loadSlotFromHardwareMenu(1));
    }
    QVERIFY(waitUntil([&] { return editor->presets()->editBuffer.value("Controller_Key_3_Note_Number").toInt() == 70; },
                      5000));
    QTest::qWait(300);
    QCOMPARE(note->value(), 70);
    QVERIFY(!toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
    QVERIFY(editor->widget<QCheckBox>("Controller_Key_Keyboard_Layer_Enable_Disable")->isChecked());
    QCOMPARE(answers.unexpected, 0);

    // Return in the note field, then Save: the device's note is what is kept.
    presets->clearCounts();
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Return);
    QTest::qWait(400);
    if (presets->stored(EmulatorPresets::editBufferSlot) > 0)
        QCOMPARE(presets->decoded(EmulatorPresets::editBufferSlot).value("Controller_Key_3_Note_Number").toInt(), 70);
    QCOMPARE(editor->presets()->editBuffer.value("Controller_Key_3_Note_Number").toInt(), 70);
    answers.then(DialogAnswers::click("Don't Send"));
    QTest::mouseClick(editor->widget<QPushButton>("saveButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    const QVariantMap saved = libraryOnDisk(*home).value("Preset_000").toMap();
    QCOMPARE(saved.value("Controller_Key_3_Note_Number").toInt(), 70);
    QCOMPARE(saved.value("Controller_Key_3_Keyboard_Layer_Enable_Disable").toBool(), true);
    QCOMPARE(answers.unexpected, 0);
}

VELKORA_TEST_MAIN(TestDeviceRefresh)
#include "tst_devicerefresh.moc"
