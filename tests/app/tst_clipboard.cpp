// Controller sensors and whole layers copied and pasted through the real main window: the
// sensor buttons pressed, Shift held, the Edit menu's actions and the Copy/Paste keys used as a
// user uses them; every paste is one edit, one message.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

namespace {

// The ten fields that a sensor copy and paste move. The bend pad has the same ten under its own
// prefix.
const QStringList sensorFields = {"Channel", "Keyboard_Layer_Enable_Disable", "Controller_Layer_Enable_Disable",
                                  "Mode_Pressure_Note", "Note_Number", "Note_Velocity",
                                  "Pressure_Control_Number", "Pressure_Return_Value",
                                  "Tilt_Control_Number", "Tilt_Return_Value"};
// Fields that only keys have. A sensor paste leaves them as they were on each target key, which
// sensorOntoKeysAndBendPad checks.
const QStringList toggleFields = {"Toggle_Control_Number", "Toggle_Value", "Toggle_Return_Value", "Toggle_On_Off"};

// For example, keyOf("bend", "Channel") gives "Controller_Bend_Pad_00_Channel", and keyOf("3",
// "Channel") gives "Controller_Key_3_Channel".
QString keyOf(const QString &sensor, const QString &field)
{
    return sensor == "bend" ? "Controller_Bend_Pad_00_" + field : "Controller_Key_" + sensor + "_" + field;
}

} // namespace

class TestClipboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorHome> home;
    std::unique_ptr<EditorWindow> editor;

    MainWindow *window() const { return editor->window.get(); }
    // A reference to the manager's edit buffer. Tests insert values here directly, without going
    // through the editor's widgets, and the editor copies from what it finds.
    ParamMap &buffer() const { return editor->presets()->editBuffer; }
    QPushButton *sensorButton(const QString &sensor) const
    {
        // The bend pad's button is named "Bend_Highlight"; key n's button is "Key_Highlight_n".
        return editor->widget<QPushButton>(sensor == "bend" ? QString("Bend_Highlight") : "Key_Highlight_" + sensor);
    }
    void press(const QString &sensor, bool shift = false)
    {
        // Shift is pressed on the window before the click and released after it. The editor's key
        // handling then sees Shift held (see shiftSelects), and the click carries the modifier
        // too.
        if (shift)
            QTest::keyPress(window(), Qt::Key_Shift);
        QTest::mouseClick(sensorButton(sensor), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (shift)
            QTest::keyRelease(window(), Qt::Key_Shift, Qt::ShiftModifier);
    }
    // Values no default has, for one sensor's ten fields and a key's toggles.
    void giveDistinctValues(const QString &sensor, int base)
    {
        // With base 30: Channel is 30, Note_Number 34 and Tilt_Return_Value 39. Mode_Pressure_Note
        // gets the text "All Off" because that field holds text.
        for (int i = 0; i < sensorFields.size(); ++i)
            buffer().insert(keyOf(sensor, sensorFields.at(i)), sensorFields.at(i) == "Mode_Pressure_Note"
                                                                  ? QVariant("All Off")
                                                                  : QVariant(base + i));
        // The bend pad has no toggle fields. For a key with base 30, the toggles get 50 to 53.
        if (sensor != "bend") {
            for (int i = 0; i < toggleFields.size(); ++i)
                buffer().insert(keyOf(sensor, toggleFields.at(i)), base + 20 + i);
        }
    }
    QAction *action(const QString &text) const
    {
        for (QAction *a : window()->findChildren<QAction *>()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
    void load(int row)
    {
        // Loads the row through the manager's slot instead of the list widget and checks that it
        // became the selection. The spy is cleared so that later counts cover only the test's
        // edits.
        editor->presets()->slotLoadLibraryPresetIntoEditBuffer(editor->list()->item(row));
        QCOMPARE(editor->presets()->selectedPresetIndex, row);
        editor->messages->clear();
    }

private slots:
    void init()
    {
        home = std::make_unique<EditorHome>();
        // Preset A carries non-default values in the Keyboard, CV, SEQ, Controller and Globals
        // sections; B carries only CV channel 7. Key 7's Note_Number 20 is the value the sensor
        // copies carry.
        home->writeLibrary(QJsonObject{
            {"Preset_000", QJsonObject{{"Preset_Name", "A"}, {"Keyboard_Velocity_Max", 90},
                                       {"Keyboard_Velocity_Curve", "Sine"}, {"CV_Out_CV_1_Channel", 3},
                                       {"SEQ_track_1_division", "Half"}, {"Controller_Key_7_Note_Number", 20},
                                       {"Globals_On_Thresh", 12}}},
            {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"CV_Out_CV_1_Channel", 7}}}});
        editor = std::make_unique<EditorWindow>();
        window()->show();
        // The window must be active, because press() sends Shift to it. The Controller tab is
        // shown so that the sensor buttons can be clicked.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        editor->ui()->tabWidget->setCurrentWidget(editor->ui()->tab_ctl);
        editor->presets()->syncFlag = true;
    }
    void cleanup()
    {
        editor.reset();
        home.reset();
    }

    void sensorOntoKeysAndBendPad();
    void bendPadOntoKey();
    void copyWithSeveralSelected();
    void sensorBetweenPresets();
    void layerBetweenPresets();
    void oneClipboardPerLayer();
    void pasteWithoutSelectedPreset();
    void pasteIntoEmptyLibrary();
    void copyPasteKeys_data();
    void copyPasteKeys();
    void shiftSelects();
    void toolTipsFollowTheSetting();
};

// Key 3 onto keys 5 and 9 and the bend pad: the ten fields move, each key keeps its toggles,
// and the pane shows the first pasted key.
void TestClipboard::sensorOntoKeysAndBendPad()
{
    giveDistinctValues("3", 30);
    giveDistinctValues("5", 50);
    giveDistinctValues("9", 90);
    const ParamMap before = buffer();
    // Paste stays disabled until something has been copied.
    press("3");
    QVERIFY(!window()->pasteSensorAction->isEnabled());
    window()->copySensorAction->trigger();
    QVERIFY(window()->pasteSensorAction->isEnabled());
    // A click without Shift starts a new selection; the Shift clicks add to it in click order.
    press("5");
    press("9", true);
    press("bend", true);
    QCOMPARE(editor->presets()->selections, QStringList({"Key_Highlight_5", "Key_Highlight_9", "Bend_Highlight"}));
    window()->pasteSensorAction->trigger();

    for (const QString target : {"5", "9", "bend"}) {
        for (const QString &field : sensorFields)
            QCOMPARE(buffer().value(keyOf(target, field)), before.value(keyOf("3", field)));
    }
    for (const QString target : {"5", "9"}) {
        for (const QString &field : toggleFields)
            QCOMPARE(buffer().value(keyOf(target, field)), before.value(keyOf(target, field)));
    }
    // The pane shows key 5, the first target, which now holds key 3's Note_Number: base 30 + index
    // 4 = 34.
    QCOMPARE(editor->widget<QSpinBox>("Controller_Key_Note_Number")->value(), 34);
    QCOMPARE(editor->workingCopy(0), buffer());
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(editor->listTexts().at(0), QString("[ A* ]"));
    // Three targets pasted at once still make one message; the decoded Tilt_Return_Value is 30 + 9
    // = 39.
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value(keyOf("9", "Tilt_Return_Value")), QVariant(39));
}

void TestClipboard::bendPadOntoKey()
{
    giveDistinctValues("bend", 100);
    press("bend");
    window()->copySensorAction->trigger();
    press("12");
    window()->pasteSensorAction->trigger();
    for (const QString &field : sensorFields)
        QCOMPARE(buffer().value(keyOf("12", field)), buffer().value(keyOf("bend", field)));
    QCOMPARE(buffer().value(keyOf("12", "Mode_Pressure_Note")), QVariant("All Off"));
    QCOMPARE(editor->messages->count(), 1);
}

// With two sensors selected Copy takes nothing but opens Paste, which then changes nothing.
void TestClipboard::copyWithSeveralSelected()
{
    press("1");
    press("2", true);
    const ParamMap before = buffer();
    window()->copySensorAction->trigger();
    QVERIFY(window()->pasteSensorAction->isEnabled());
    // Paste is enabled even though the clipboard is empty; pasting it leaves the buffer equal,
    // marks nothing dirty and sends nothing.
    QVERIFY(window()->sensorClipboard.isEmpty());
    window()->pasteSensorAction->trigger();
    QCOMPARE(buffer(), before);
    QVERIFY(!editor->presets()->dirty);
    QCOMPARE(editor->messages->count(), 0);
}

void TestClipboard::sensorBetweenPresets()
{
    // Key 7 of A holds Note_Number 20 from the library file.
    press("7");
    window()->copySensorAction->trigger();
    load(1);
    press("4");
    window()->pasteSensorAction->trigger();
    QCOMPARE(buffer().value("Controller_Key_4_Note_Number"), QVariant(20));
    QCOMPARE(editor->workingCopy(1).value("Controller_Key_4_Note_Number"), QVariant(20));
    // A's working copy keeps 64, the value the editor completed A with, since the library gave key
    // 4 none.
    QCOMPARE(editor->workingCopy(0).value("Controller_Key_4_Note_Number"), QVariant(64));
    QCOMPARE(editor->listTexts().at(1), QString("[ B* ]"));
    QCOMPARE(editor->messages->count(), 1);
}

// The Keyboard layer of A pasted into B: every Keyboard key of B takes A's value, and nothing else
// of B changes.
void TestClipboard::layerBetweenPresets()
{
    const ParamMap a = buffer();
    // Copying one layer enables only that layer's paste.
    QVERIFY(!window()->pasteKeyboardLayerAction->isEnabled());
    action("Copy Keyboard Layer")->trigger();
    QVERIFY(window()->pasteKeyboardLayerAction->isEnabled());
    QVERIFY(!window()->pasteControllerLayerAction->isEnabled());
    QVERIFY(!window()->pasteCvLayerAction->isEnabled());
    load(1);
    const ParamMap b = buffer();
    window()->pasteKeyboardLayerAction->trigger();
    // Each of B's keys is checked: keys starting with "Keyboard" must now hold A's value, and
    // every other key must hold B's own.
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        const QVariant expected = it.key().startsWith("Keyboard") ? a.value(it.key()) : it.value();
        QVERIFY2(buffer().value(it.key()) == expected, qPrintable(it.key()));
    }
    QCOMPARE(editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 90);
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QString("Sine"));
    QCOMPARE(editor->workingCopy(1), buffer());
    QCOMPARE(editor->listTexts().at(1), QString("[ B* ]"));
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value("Keyboard_Velocity_Max"), QVariant(90));
}

// Each layer has its own clipboard: pasting the Keyboard layer after the CV layer was copied
// still pastes the Keyboard layer, and only it.
void TestClipboard::oneClipboardPerLayer()
{
    const ParamMap a = buffer();
    // Both layers are copied, Keyboard first; the later CV copy must not replace the Keyboard
    // clipboard.
    action("Copy Keyboard Layer")->trigger();
    action("Copy CV Layer")->trigger();
    load(1);
    window()->pasteKeyboardLayerAction->trigger();
    QCOMPARE(buffer().value("Keyboard_Velocity_Max"), QVariant(90));
    // After the Keyboard paste the CV channel is still B's 7; the CV paste then brings A's 3.
    QCOMPARE(buffer().value("CV_Out_CV_1_Channel"), QVariant(7));
    window()->pasteCvLayerAction->trigger();
    QCOMPARE(buffer().value("CV_Out_CV_1_Channel"), a.value("CV_Out_CV_1_Channel"));
    // The SEQ section belongs to neither pasted layer, so it stays at B's value.
    QCOMPARE(buffer().value("SEQ_track_1_division"), editor->workingCopy(1).value("SEQ_track_1_division"));
    QVERIFY(!window()->pasteControllerLayerAction->isEnabled());
    // The Controller layer was never copied, so its paste stays disabled.
    QCOMPARE(editor->messages->count(), 2);
}

// Edits of no library preset: pasted into the edit buffer, no library key is made for them.
void TestClipboard::pasteWithoutSelectedPreset()
{
    action("Copy Keyboard Layer")->trigger();
    press("7");
    window()->copySensorAction->trigger();
    load(1);
    const QVariantMap library = editor->presets()->jsonMasterMapEDITABLE;
    const QStringList list = editor->listTexts();
    // The selection is cleared directly while B's values remain in the buffer. The pastes must
    // then change only the buffer, leaving the library map and the list as they were.
    editor->presets()->selectedPresetIndex = -1;
    window()->pasteKeyboardLayerAction->trigger();
    press("2");
    window()->pasteSensorAction->trigger();
    QCOMPARE(buffer().value("Keyboard_Velocity_Max"), QVariant(90));
    QCOMPARE(buffer().value("Controller_Key_2_Note_Number"), QVariant(20));
    QCOMPARE(editor->presets()->jsonMasterMapEDITABLE, library);
    QCOMPARE(editor->listTexts(), list);
}

// With every preset deleted, a paste is still an edit: shown, sent and marked, while the
// library is left as it is.
void TestClipboard::pasteIntoEmptyLibrary()
{
    action("Copy Keyboard Layer")->trigger();
    press("7");
    window()->copySensorAction->trigger();
    // Deletes through the button until the list is empty. A fresh DialogAnswers answers each
    // confirmation, and the loop waits until it is used, because the answer comes from a timer.
    while (editor->list()->count() > 0) {
        DialogAnswers answers;
        answers.then(DialogAnswers::click("Delete"));
        editor->widget<QPushButton>("deletePreset")->click();
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    }
    QCOMPARE(editor->presets()->selectedPresetIndex, -1);
    editor->messages->clear();
    // The library file's bytes are taken before the pastes and compared byte for byte at the end.
    const QByteArray libraryBefore = [&] {
        QFile file(home->libraryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto *save = editor->widget<QPushButton>("saveButton");
    auto *revert = editor->widget<QPushButton>("revertButton");
    // 50 is set first so that the paste's 90 is a visible change.
    buffer().insert("Keyboard_Velocity_Max", 50);

    window()->pasteKeyboardLayerAction->trigger();
    QCOMPARE(buffer().value("Keyboard_Velocity_Max"), QVariant(90));
    QCOMPARE(editor->widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 90);
    press("2");
    window()->pasteSensorAction->trigger();
    QCOMPARE(buffer().value("Controller_Key_2_Note_Number"), QVariant(20));
    QCOMPARE(editor->widget<QSpinBox>("Controller_Key_Note_Number")->value(), 20);

    // Each paste is an edit like any other: sent once and kept unsaved, to be saved as a new
    // preset; the library stays as it is until then.
    QCOMPARE(editor->messages->count(), 2);
    QCOMPARE(editor->decoded(0).value("Keyboard_Velocity_Max"), QVariant(90));
    QCOMPARE(editor->decoded(1).value("Controller_Key_2_Note_Number"), QVariant(20));
    QVERIFY(save->isEnabled());
    QVERIFY(!revert->isEnabled());
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(editor->listTexts(), QStringList());
    QVERIFY(editor->presets()->jsonMasterMapEDITABLE.isEmpty());
    QFile file(home->libraryPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), libraryBefore);
}

// The Copy key copies a sensor only on the Controller tab outside text and number fields;
// elsewhere it is the focused widget's key.
void TestClipboard::copyPasteKeys_data()
{
    // Columns: the tab shown, the widget given focus, and whether Ctrl+C there must copy the
    // selected sensor.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("sensorCopied");
    QTest::newRow("controller tab, sensor button") << "tab_ctl" << "Key_Highlight_7" << true;
    QTest::newRow("controller tab, number field") << "tab_ctl" << "Controller_Key_Note_Number" << false;
    QTest::newRow("keyboard tab, combo") << "tab_kb" << "Keyboard_Velocity_Curve" << false;
    QTest::newRow("keyboard tab, number field") << "tab_kb" << "Keyboard_Velocity_Max" << false;
    QTest::newRow("library list") << "tab_kb" << "presetLibraryList" << false;
}

void TestClipboard::copyPasteKeys()
{
    QFETCH(QString, tab);
    QFETCH(QString, focus);
    QFETCH(bool, sensorCopied);
    // Key 7 is selected first, so a sensor copy would take its Note_Number of 20.
    press("7");
    editor->ui()->tabWidget->setCurrentWidget(editor->widget<QWidget>(tab));
    QWidget *target = editor->widget<QWidget>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    auto *number = qobject_cast<QSpinBox *>(target);
    // The whole text is selected so that Ctrl+C in a number field copies all of it, which is
    // compared at the end.
    if (number)
        number->selectAll();
    // The clipboard is seeded so that a copy made by the field shows as a change.
    QApplication::clipboard()->setText("before");

    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(window()->pasteSensorAction->isEnabled(), sensorCopied);
    // sensorClipboard is keyed by field name without the sensor prefix.
    QCOMPARE(window()->sensorClipboard.value("Note_Number"), sensorCopied ? QVariant(20) : QVariant());
    if (number)
        QCOMPARE(QApplication::clipboard()->text(), number->text());

    // Paste on the same terms: in a number field it pastes text and is no sensor paste.
    if (sensorCopied) {
        // Only when the sensor was copied: key 8 is selected and focused, and Ctrl+V pastes key
        // 7's 20 into it with one message.
        press("8");
        editor->widget<QWidget>("Key_Highlight_8")->setFocus();
        QTest::keyClick(editor->widget<QWidget>("Key_Highlight_8"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(buffer().value("Controller_Key_8_Note_Number"), QVariant(20));
        QCOMPARE(editor->messages->count(), 1);
    } else {
        // Otherwise no paste is tried, and the copy alone must neither send nor mark the preset
        // dirty.
        QCOMPARE(editor->messages->count(), 0);
        QVERIFY(!editor->presets()->dirty);
    }
}

// Shift alone extends the selection; Shift with Ctrl or Alt does not; releasing another key
// keeps it; releasing Shift ends it.
void TestClipboard::shiftSelects()
{
    PresetManager *presets = editor->presets();
    // As the platform reports them: a key's event carries the modifiers held before it.
    const auto key = [this](QEvent::Type type, int code, Qt::KeyboardModifiers held) {
        // The event is built and sent by hand, not through QTest, so that its modifiers can be set
        // as the platform sets them: a Shift press carries none when Shift is alone, and its
        // release carries Shift.
        QKeyEvent event(type, code, held);
        QApplication::sendEvent(window(), &event);
    };
    // Ctrl or Alt held when Shift goes down keeps multiSelect off.
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    QVERIFY(!presets->multiSelect);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier);
    QVERIFY(!presets->multiSelect);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);

    key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(presets->multiSelect);
    // Another key pressed and released while Shift is held must not end the selection.
    key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
    QVERIFY(presets->multiSelect);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QVERIFY(!presets->multiSelect);
}

void TestClipboard::toolTipsFollowTheSetting()
{
    // The combo box on the Keyboard tab, which has a tool tip, is the hover target.
    auto *combo = editor->widget<QComboBox>("Keyboard_Velocity_Curve");
    editor->ui()->tabWidget->setCurrentWidget(editor->ui()->tab_kb);
    QVERIFY(!combo->toolTip().isEmpty());
    const auto hover = [&] {
        // A ToolTip help event at (5, 5), the event a hover there produces.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(combo, &help);
    };
    QCOMPARE(window()->toolTipsAction->text(), QString("Hide Tool Tips"));
    hover();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), combo->toolTip());

    window()->toolTipsAction->trigger();
    QCOMPARE(window()->toolTipsAction->text(), QString("Show Tool Tips"));
    // The choice is stored under "toolTipsEnabled" in the test's own settings.
    QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), false);
    hover();
    QTRY_VERIFY(!QToolTip::isVisible());

    // Triggering again restores both the text and the tool tips.
    window()->toolTipsAction->trigger();
    QCOMPARE(window()->toolTipsAction->text(), QString("Hide Tool Tips"));
    hover();
    QTRY_VERIFY(QToolTip::isVisible());
}

VELKORA_TEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
