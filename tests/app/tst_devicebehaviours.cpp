// The guarded paths with a device linked: the real main window against the device emulator over
// the test JACK server, counting the preset messages the device receives and decoding them.
#include "devicetestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>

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
    // The preset messages the emulator received since it last forgot them, decoded.
    QList<ParamMap> receivedPresets() const
    {
        QList<ParamMap> received;
        for (const QByteArray &bytes : emulator->receivedBytes())
            if (bytes.size() == EmulatorPresets::presetMessageSize)
                received << editor->decodedMessage(bytes);
        return received;
    }
    // The Controller tab clicked in the tab bar, then a key clicked over the picture.
    void clickControllerKey(int key)
    {
        QTabBar *tabs = editor->ui()->tabWidget->tabBar();
        const int tab = editor->ui()->tabWidget->indexOf(editor->ui()->tab_ctl);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        QCOMPARE(editor->ui()->tabWidget->currentWidget(), editor->ui()->tab_ctl);
        QTest::mouseClick(editor->widget<QPushButton>(QString("Key_Highlight_%1").arg(key)), Qt::LeftButton);
        QCOMPARE(editor->presets()->selections, QStringList{QString("Key_Highlight_%1").arg(key)});
    }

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
        if (presets) {
            presets->holdAnswers(false);
            presets->takeHeldAnswers();
        }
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
    void editOfEmptiedLibrary_data();
    void editOfEmptiedLibrary();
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

void TestDeviceBehaviours::editOfEmptiedLibrary_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("slotAwaited"); // Load Preset > Slot C asked, its answer held
    QTest::addColumn<bool>("byClosing");   // kept by closing with Save, or by Ctrl+S
    for (const char *edit : {"Paste Keyboard Layer", "Paste Controller Sensor", "LED Refresh Mode All Off"})
        for (const bool slotAwaited : {false, true})
            for (const bool byClosing : {false, true})
                QTest::addRow("%s%s, %s", edit, slotAwaited ? ", Slot C awaited" : "",
                              byClosing ? "closing" : "Ctrl+S")
                    << QString(edit) << slotAwaited << byClosing;
}

// B's Keyboard layer or key 1 copied, then both presets deleted from the File menu: no library
// preset is selected. A paste or an LED mode chosen then is an edit as a typed value is: the
// device gets it once, it is unsaved until kept as a new preset, and it withdraws a slot
// request still waiting, whose late answer then changes nothing.
void TestDeviceBehaviours::editOfEmptiedLibrary()
{
    QFETCH(QString, edit);
    QFETCH(bool, slotAwaited);
    QFETCH(bool, byClosing);
    const auto click = EditorWindow::MenuWay::Click;
    // What the edit writes; slot C holds something else in each of them.
    QVariantMap edited;
    if (edit == "Paste Keyboard Layer")
        edited = {{"Keyboard_Velocity_Max", 101}, {"Keyboard_Velocity_Min", 20}};
    else if (edit == "Paste Controller Sensor")
        edited = {{"Controller_Key_5_Note_Number", 33}};
    else
        edited = {{"Globals_LED_Refresh_Style", "All Off"}};
    QVariantMap slotC = editor->presets()->defaultParamMap;
    slotC.insert("Keyboard_Velocity_Max", 44);
    slotC.insert("Keyboard_Velocity_Min", 5);
    slotC.insert("Controller_Key_5_Note_Number", 44);
    slotC.insert("Globals_LED_Refresh_Style", "Control Only");
    presets->setPreset(2, slotC);
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        QVERIFY2(!sameValue(presets->decoded(2).value(it.key()), it.value()), qPrintable(it.key()));

    editor->doubleClickRow(1);
    if (edit == "Paste Keyboard Layer") {
        editor->chooseFromSubmenu(" Edit", "Copy/Paste Layer", "Copy Keyboard Layer", click);
    } else if (edit == "Paste Controller Sensor") {
        clickControllerKey(1);
        editor->chooseFromMenu(" Edit", "Copy Controller Sensor");
    }
    if (QTest::currentTestFailed())
        return;
    for (const char *name : {"B", "A"}) {
        answers->then(DialogAnswers::click("Delete"));
        editor->chooseFromMenu("File", "Delete Preset");
        QVERIFY(allAnswered());
        QCOMPARE(answers->seen.last(), QString("Are you sure you want to delete the preset:\n\"%1\"?").arg(name));
    }
    QCOMPARE(editor->presets()->selectedPresetIndex, -1);
    QCOMPARE(editor->listTexts(), QStringList());
    QCOMPARE(libraryOnDisk(*home).size(), 0);
    QVERIFY(!editor->presets()->dirty);
    // B loaded, then A in its place.
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 2));
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        QVERIFY2(!sameValue(editor->presets()->editBuffer.value(it.key()), it.value()), qPrintable(it.key()));
    presets->clearCounts();
    emulator->clearReceived();

    std::unique_ptr<Arrivals> arrivals;
    if (slotAwaited) {
        presets->holdAnswers(true);
        QVERIFY(loadSlotFromHardwareMenu(2));
        QVERIFY(waitUntil([&] { return !presets->events().isEmpty(); }, 5000));
        QCOMPARE(presets->events().at(0).what, QString("held"));
        QCOMPARE(presets->events().at(0).slot, 2);
        arrivals = std::make_unique<Arrivals>(window()->deviceManager);
    }
    if (edit == "Paste Keyboard Layer") {
        editor->chooseFromSubmenu(" Edit", "Copy/Paste Layer", "Paste Keyboard Layer", click);
    } else if (edit == "Paste Controller Sensor") {
        clickControllerKey(5);
        editor->chooseFromMenu(" Edit", "Paste Controller Sensor");
    } else {
        editor->chooseFromSubmenu("Hardware", "LED Refresh Mode", "All Off", click);
    }
    if (QTest::currentTestFailed())
        return;
    if (slotAwaited) {
        // Slot C's answer comes late, after the edit.
        QVERIFY(sendHeldAnswers());
        QVERIFY(waitUntil([&] { return arrivals->count == 1; }, 5000));
    }

    // On screen and in the edit buffer.
    if (edit == "Paste Keyboard Layer") {
        QCOMPARE(editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 101);
        QCOMPARE(editor->widget<QSpinBox>("Keyboard_Velocity_Min")->value(), 20);
    } else if (edit == "Paste Controller Sensor") {
        QCOMPARE(editor->widget<QSpinBox>("Controller_Key_Note_Number")->value(), 33);
    } else {
        QVERIFY(window()->ledAllOffAction->isChecked());
    }
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        QVERIFY2(sameValue(editor->presets()->editBuffer.value(it.key()), it.value()), qPrintable(it.key()));
    // At the device: one preset message, the edit, and its edit buffer holds it.
    QVERIFY(storedExactly(EmulatorPresets::editBufferSlot, 1));
    const QList<ParamMap> received = receivedPresets();
    QCOMPARE(received.size(), 1);
    const QVariantMap atDevice = presets->decoded(EmulatorPresets::editBufferSlot);
    for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
        QVERIFY2(sameValue(received.at(0).value(it.key()), it.value()), qPrintable(it.key()));
        QVERIFY2(sameValue(atDevice.value(it.key()), it.value()), qPrintable(it.key()));
    }
    QCOMPARE(presets->refused(), 0);
    // Unsaved: kept only as a new preset, by its name.
    QVERIFY(editor->presets()->dirty);
    const int asked = answers->seen.size();
    if (byClosing) {
        answers->then(DialogAnswers::click("Save")).then(DialogAnswers::name("Pasted"));
        QVERIFY(window()->close());
        QVERIFY(allAnswered());
        QCOMPARE(answers->seen.mid(asked), (QStringList{"Save Changes as a New Preset?", "Preset Name:"}));
    } else {
        answers->then(DialogAnswers::name("Pasted"));
        // Back to the window once the menus and questions have gone, as the user's click brings it back.
        window()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window()));
        QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(allAnswered());
        QCOMPARE(answers->seen.mid(asked), QStringList{"Preset Name:"});
    }
    QCOMPARE(answers->unexpected, 0);
    const QVariantMap disk = libraryOnDisk(*home);
    QCOMPARE(disk.keys(), QStringList{"Preset_000"});
    const QVariantMap kept = disk.value("Preset_000").toMap();
    QCOMPARE(kept.value("Preset_Name").toString(), QString("Pasted"));
    for (auto it = edited.cbegin(); it != edited.cend(); ++it)
        QVERIFY2(sameValue(kept.value(it.key()), it.value()), qPrintable(it.key()));
    QVERIFY(!editor->presets()->dirty);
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
