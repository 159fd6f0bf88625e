// The guarded paths with a device linked: the real main window against the device emulator over
// the test JACK server, counting the preset messages the device receives and decoding them.
#include "devicetestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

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
                                       {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Keyboard_Velocity_Max", 101},
                                                                 {"Keyboard_Velocity_Min", 20},
                                                                 {"Controller_Key_1_Note_Number", 33},
                                                                 {"CV_Out_CV_2_Gain", 70}}}});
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
    void typedValueThenPasteSendTwice_data();
    void typedValueThenPasteSendTwice();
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

void TestDeviceBehaviours::typedValueThenPasteSendTwice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored"); // 9 typed
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("pastedKey");
    QTest::addColumn<QVariant>("pasted");
    QTest::addColumn<bool>("byKeys");
    for (const bool byKeys : {false, true}) {
        const char *how = byKeys ? "Return" : "click";
        QTest::addRow("Tempo, %s", how) << "SEQ_tempo" << QVariant(9) << "Keyboard" << "Keyboard_Velocity_Min"
                                        << QVariant(20) << byKeys;
        QTest::addRow("LED Remote Channel, %s", how) << "Keyboard_Global_LED_Remote_Channel" << QVariant(8) << "CV"
                                                     << "CV_Out_CV_2_Gain" << QVariant(70) << byKeys;
        QTest::addRow("Velocity Max, %s", how) << "Keyboard_Velocity_Max" << QVariant(9) << "Controller"
                                               << "Controller_Key_1_Note_Number" << QVariant(33) << byKeys;
    }
}

// A layer of B copied; in A, 9 typed into a field of another layer, no Return, and the layer
// pasted from the Edit menu: the device gets the typed value, then the pasted layer over it.
void TestDeviceBehaviours::typedValueThenPasteSendTwice()
{
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(QString, layer);
    QFETCH(QString, pastedKey);
    QFETCH(QVariant, pasted);
    QFETCH(bool, byKeys);
    const auto way = byKeys ? EditorWindow::MenuWay::Keys : EditorWindow::MenuWay::Click;
    editor->doubleClickRow(1);
    editor->chooseFromSubmenu(" Edit", "Copy/Paste Layer", "Copy " + layer + " Layer", EditorWindow::MenuWay::Click);
    editor->doubleClickRow(0);
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 2));
    presets->clearCounts();
    emulator->clearReceived();
    const QVariant before = presets->decoded(EmulatorPresets::editBufferSlot).value(pastedKey);
    QVERIFY(before != pasted);

    auto *box = editor->widget<QSpinBox>(name);
    for (QWidget *w = box; w; w = w->parentWidget())
        if (editor->ui()->tabWidget->indexOf(w) >= 0)
            editor->ui()->tabWidget->setCurrentWidget(w);
    QTest::mouseClick(box->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "9");
    editor->chooseFromSubmenu(" Edit", "Copy/Paste Layer", "Paste " + layer + " Layer", way);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 2));
    QList<ParamMap> received;
    for (const QByteArray &bytes : emulator->receivedBytes())
        if (bytes.size() == EmulatorPresets::presetMessageSize)
            received << editor->decodedMessage(bytes);
    QCOMPARE(received.size(), 2);
    QVERIFY(sameValue(received.at(0).value(name), stored));
    QVERIFY(sameValue(received.at(0).value(pastedKey), before));
    QVERIFY(sameValue(received.at(1).value(name), stored));
    QVERIFY(sameValue(received.at(1).value(pastedKey), pasted));
    QCOMPARE(box->value(), 9);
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
