// The guarded paths with a device linked: the real main window against the device emulator over
// the test JACK server, counting the preset messages the device receives and decoding them.
#include "devicetestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace MidiTest;

class TestDeviceBehaviours : public DeviceTestCase
{
    Q_OBJECT

private:
    std::unique_ptr<DialogAnswers> answers;

    MainWindow *window() const { return editor->window.get(); }
    // Exactly `count` presets stored in `slot`, and no more arriving after them.
    bool storedExactly(int slot, int count)
    {
        if (!waitUntil([&] { return presets->stored(slot) >= count; }, 5000))
            return false;
        QTest::qWait(400);
        return presets->stored(slot) == count;
    }
    void editCurve()
    {
        auto *curve = editor->widget<QComboBox>("Keyboard_Velocity_Curve");
        curve->setCurrentIndex(curve->findText("Sine"));
        QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
        presets->clearCounts();
    }
    bool allAnswered() { return QTest::qWaitFor([&] { return answers->allAnswered(); }, 5000); }

private slots:
    void initTestCase()
    {
        VELKORA_REQUIRE_MIDI();
        plugEmulatorWithPresets(QStringLiteral("Velkora Behaviours Test"));
    }
    void cleanupTestCase() { unplugEmulator(); }
    // Linked, and the editor's preset sent to the device by the first road offered.
    void init()
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(QJsonObject{{"Preset_000", QJsonObject{{"Preset_Name", "A"}}},
                                       {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Keyboard_Velocity_Max", 101}}}});
        emulator->clearReceived();
        presets->clearCounts();
        answers = std::make_unique<DialogAnswers>();
        answers->then(DialogAnswers::click("Editor to Velkora"));
        editor = std::make_unique<EditorWindow>();
        window()->show();
        QVERIFY(waitUntil([&] { return window()->deviceLinked && answers->allAnswered(); }, 15000));
        QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
        presets->clearCounts();
    }
    void cleanup()
    {
        editor.reset();
        answers.reset();
        home.reset();
    }

    void switchSendsOnce_data();
    void switchSendsOnce();
    void revertSendsOnce();
    void closeSaveOffersTheDevice();
    void pasteSendsOnce();
    void aboutNamesTheDevice();
};

void TestDeviceBehaviours::switchSendsOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Don't Save") << "Don't Save";
    QTest::newRow("Save") << "Save";
}

// Leaving an edited preset by either answer sends the preset switched to, once, and offers
// nothing.
void TestDeviceBehaviours::switchSendsOnce()
{
    QFETCH(QString, answer);
    editCurve();
    answers->then(DialogAnswers::click(answer));
    editor->presets()->slotLoadLibraryPresetIntoEditBuffer(editor->list()->item(1));
    QVERIFY(allAnswered());
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
    QCOMPARE(presets->decoded(EmulatorPresets::editBufferSlot).value("Keyboard_Velocity_Max"), QVariant(101));
    QCOMPARE(answers->unexpected, 0);
    QCOMPARE(answers->seen.size(), 2);
}

void TestDeviceBehaviours::revertSendsOnce()
{
    editCurve();
    editor->widget<QPushButton>("revertButton")->click();
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
    QCOMPARE(presets->decoded(EmulatorPresets::editBufferSlot).value("Keyboard_Velocity_Curve"), QVariant("Linear"));
}

// Closing with "Save" while linked offers the saved preset to the device before the window goes.
void TestDeviceBehaviours::closeSaveOffersTheDevice()
{
    editCurve();
    answers->then(DialogAnswers::click("Save")).then(DialogAnswers::click("Send B"));
    QVERIFY(window()->close());
    QVERIFY(allAnswered());
    QCOMPARE(answers->seen.at(2), QString("Preset \"A\" saved. Send to Keyboard?"));
    QVERIFY(storedExactly(1, 1));
    QCOMPARE(presets->decoded(1).value("Keyboard_Velocity_Curve"), QVariant("Sine"));
    QCOMPARE(presets->stored(EmulatorPresets::editBufferSlot), 0);
    QVERIFY(!window()->isVisible());
}

void TestDeviceBehaviours::pasteSendsOnce()
{
    editor->ui()->tabWidget->setCurrentWidget(editor->ui()->tab_ctl);
    QTest::mouseClick(editor->widget<QPushButton>("Key_Highlight_3"), Qt::LeftButton);
    window()->copySensorAction->trigger();
    QTest::mouseClick(editor->widget<QPushButton>("Key_Highlight_5"), Qt::LeftButton);
    window()->pasteSensorAction->trigger();
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
    const QVariantMap atDevice = presets->decoded(EmulatorPresets::editBufferSlot);
    QCOMPARE(atDevice.value("Controller_Key_5_Note_Number"), QVariant(63));
    QCOMPARE(atDevice.value("Controller_Key_5_Tilt_Control_Number"), QVariant(67));
}

void TestDeviceBehaviours::aboutNamesTheDevice()
{
    QString versions;
    answers->then(DialogAnswers::click("Ok", [&](QWidget *box) {
        versions = box->findChildren<QLabel *>().at(1)->text();
    }));
    window()->slotOpenAboutScreen();
    QCOMPARE(versions, QString("Device Bootloader Version: 1.0.0\n\n"
                               "Application Firmware Version: 2.0.3\n\n"
                               "Device Firmware Version: 2.0.3"));
}

VELKORA_TEST_MAIN(TestDeviceBehaviours)
#include "tst_devicebehaviours.moc"
