// The controller pane through the real main window: outlines, the page and the first selected
// sensor's values; showing them is never an edit, editing them writes every selected key.
#include "apptestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// The exact style sheet an outlined highlight button carries. The tests compare for equality, so
// any change to the window's selected style must be copied here or every outline check fails.
const QString selectedSheet = QStringLiteral(
    "border:2px solid rgb(10, 255, 0);border-radius: 4px;border-bottom-left-radius:8.0;"
    "border-bottom-right-radius:8.0;border-top-left-radius:8.0;border-top-right-radius:8.0;");

} // namespace

// init starts a fresh editor and cleanup stops it for each test function, so the edit buffer,
// selections and the message count never carry over from one test to the next.
class TestControllerPane : public EditorTestCase
{
    Q_OBJECT

private:
    // Writes straight into the edit buffer without going through any pane widget, so nothing is
    // sent. The pane must then read these values back. An existing key is overwritten.
    void store(const QVariantMap &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            editor->presets()->editBuffer.insert(it.key(), it.value());
    }
    // The pane has one shared widget per field, named without a key number, which shows whichever
    // sensor is listed first.
    QSpinBox *spin(const char *name) const { return editor->widget<QSpinBox>(name); }
    QCheckBox *check(const char *name) const { return editor->widget<QCheckBox>(name); }
    // Passes the list straight to the window's highlight slot without clicking any button.
    void show(const QStringList &selection) { editor->window->slotUpdateControllerLayerHighlightUi(selection); }

private slots:
    void init()
    {
        // Two numbered library presets; the first row reads "[ Preset 0 ]" in the no-edit check.
        startEditor(EditorHome::numberedNames(2));
        editor->presets()->syncFlag = true;
    }
    void cleanup() { stopEditor(); }

    // QtTest runs each _data function first and calls its test once per row, fetching the columns
    // with QFETCH.
    void outlinesTheSelection_data();
    void outlinesTheSelection();
    void showsTheFirstKeysValues();
    void showsTheBendPad();
    void toggleStates_data();
    void toggleStates();
    void selectingIsNoEdit();
    void foreignOutputTextShowsBlank();
    void emptySelectionChangesNothing();
    void pressedButtonsSelect();
    void paneEditWritesEverySelectedKey();
    void keyboardLayerClearsTheToggleInOneEdit();
};

void TestControllerPane::outlinesTheSelection_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("page");
    // The page follows the first entry only: a key first gives page 0, and the bend pad first
    // gives page 1 even with a key selected after it.
    QTest::newRow("keys 3 and 7") << QStringList{"Key_Highlight_3", "Key_Highlight_7"} << 0;
    QTest::newRow("bend pad first") << QStringList{"Bend_Highlight", "Key_Highlight_0"} << 1;
}

void TestControllerPane::outlinesTheSelection()
{
    QFETCH(QStringList, selection);
    QFETCH(int, page);
    show(selection);
    // Showing the same selection again must leave the outlines and the page as one call leaves
    // them.
    show(selection); // twice is as once
    QStringList all;
    // Keys 0 to 24 plus the bend pad: 26 buttons, each checked.
    for (int n = 0; n < 25; ++n)
        all << QString("Key_Highlight_%1").arg(n);
    all << "Bend_Highlight";
    for (const QString &name : all) {
        const QString sheet = editor->widget<QPushButton>(name)->styleSheet();
        // The selected sheet must appear on exactly the selected buttons, neither more nor fewer.
        QVERIFY2((sheet == selectedSheet) == selection.contains(name), qPrintable(name));
        // Unselected buttons get a transparent sheet. The bend pad's string differs from the keys'
        // in spacing and colour, so each is matched with its own text.
        if (!selection.contains(name))
            QVERIFY(sheet.contains(name == "Bend_Highlight" ? "rgba(10, 255, 0,0)" : "rgba(10, 255, 255, 0)"));
    }
    QCOMPARE(editor->widget<QStackedWidget>("Edit_Panes")->currentIndex(), page);
    // The loading flag must be down once showing ends, or a later user edit could be taken for
    // loading.
    QVERIFY(!editor->presets()->controllerPaneLoading);
}

void TestControllerPane::showsTheFirstKeysValues()
{
    // Key 3 holds channel 0 and -1 in most fields; key 7 holds different values, so it shows which
    // key the pane reads.
    store({{"Controller_Key_3_Channel", 0}, {"Controller_Key_3_Note_Number", -1},
           {"Controller_Key_3_Note_Velocity", -1}, {"Controller_Key_3_Pressure_Control_Number", -1},
           {"Controller_Key_3_Pressure_Return_Value", -1}, {"Controller_Key_3_Tilt_Control_Number", -1},
           {"Controller_Key_3_Tilt_Return_Value", -1}, {"Controller_Key_3_Toggle_Control_Number", -1},
           {"Controller_Key_3_Toggle_Value", -1}, {"Controller_Key_3_Toggle_Return_Value", 0},
           {"Controller_Key_7_Channel", 15}, {"Controller_Key_7_Note_Number", 60}});
    show({"Key_Highlight_3", "Key_Highlight_7"});
    // The channel is stored from 0 and shown from 1: stored 0 shows 1.
    QCOMPARE(spin("Controller_Key_Channel")->value(), 1);
    // A stored -1 shows as text, not as a number: "off" for control and note numbers, "var" for
    // velocity and toggle value, "latch" for return values.
    QCOMPARE(spin("Controller_Key_Note_Number")->text(), QString("off"));
    QCOMPARE(spin("Controller_Key_Note_Velocity")->text(), QString("var"));
    QCOMPARE(spin("Controller_Key_Pressure_Control_Number")->text(), QString("off"));
    QCOMPARE(spin("Controller_Key_Pressure_Return_Value")->text(), QString("latch"));
    QCOMPARE(spin("Controller_Key_Tilt_Control_Number")->text(), QString("off"));
    QCOMPARE(spin("Controller_Key_Tilt_Return_Value")->text(), QString("latch"));
    QCOMPARE(spin("Controller_Key_Toggle_Control_Number")->text(), QString("off"));
    QCOMPARE(spin("Controller_Key_Toggle_Value")->text(), QString("var"));
    // The toggle return value stored as 0 shows the digit 0.
    QCOMPARE(spin("Controller_Key_Toggle_Return_Value")->text(), QString("0"));

    // Reversed order: key 7 is now first, so its stored 15 shows as 16 and its note 60 shows as
    // is.
    show({"Key_Highlight_7", "Key_Highlight_3"});
    QCOMPARE(spin("Controller_Key_Channel")->value(), 16);
    QCOMPARE(spin("Controller_Key_Note_Number")->value(), 60);
}

void TestControllerPane::showsTheBendPad()
{
    // The bend pad's values sit under the Controller_Bend_Pad_00_ prefix. The controller layer is
    // stored as the string "false", and the check below expects it unchecked.
    store({{"Controller_Bend_Pad_00_Channel", 9}, {"Controller_Bend_Pad_00_Note_Number", 40},
           {"Controller_Bend_Pad_00_Tilt_Return_Value", -1},
           {"Controller_Bend_Pad_00_Keyboard_Layer_Enable_Disable", true},
           {"Controller_Bend_Pad_00_Controller_Layer_Enable_Disable", "false"}});
    show({"Bend_Highlight", "Key_Highlight_0"});
    // Stored 9 shows as 10, the same one-based shift as a key channel.
    QCOMPARE(spin("Controller_Bend_Pad_Channel")->value(), 10);
    QCOMPARE(spin("Controller_Bend_Pad_Note_Number")->value(), 40);
    QCOMPARE(spin("Controller_Bend_Pad_Tilt_Return_Value")->text(), QString("latch"));
    QVERIFY(check("Controller_Bend_Pad_Keyboard_Layer_Enable_Disable")->isChecked());
    QVERIFY(!check("Controller_Bend_Pad_Controller_Layer_Enable_Disable")->isChecked());
}

void TestControllerPane::toggleStates_data()
{
    QTest::addColumn<bool>("keyboardLayer");
    QTest::addColumn<bool>("toggle");
    // All four combinations of keyboard layer and toggle.
    QTest::newRow("keyboard layer, toggle off") << true << false;
    QTest::newRow("keyboard layer, toggle on") << true << true;
    QTest::newRow("controller only, toggle on") << false << true;
    QTest::newRow("controller only, toggle off") << false << false;
}

void TestControllerPane::toggleStates()
{
    QFETCH(bool, keyboardLayer);
    QFETCH(bool, toggle);
    store({{"Controller_Key_4_Keyboard_Layer_Enable_Disable", keyboardLayer},
           {"Controller_Key_4_Toggle_On_Off", toggle}});
    show({"Key_Highlight_4"});
    QCheckBox *box = check("Controller_Key_Toggle_On_Off");
    QCOMPARE(box->isChecked(), toggle);
    // The toggle box is enabled only while the keyboard layer is off.
    QCOMPARE(box->isEnabled(), !keyboardLayer);
    for (const char *name : {"Controller_Key_Toggle_Control_Number", "Controller_Key_Toggle_Value",
                             "Controller_Key_Toggle_Return_Value"}) {
        // The three toggle spins follow the toggle alone: enabled with white text when on,
        // disabled with gray text when off.
        QCOMPARE(spin(name)->isEnabled(), toggle);
        QVERIFY(spin(name)->styleSheet().contains(toggle ? "color: white;" : "color: gray;"));
    }
    // Even with the keyboard layer on and the toggle on, showing does not clear the stored toggle.
    QCOMPARE(editor->presets()->editBuffer.value("Controller_Key_4_Toggle_On_Off"), QVariant(toggle));
}

void TestControllerPane::selectingIsNoEdit()
{
    store({{"Controller_Key_1_Keyboard_Layer_Enable_Disable", false},
           {"Controller_Key_1_Controller_Layer_Enable_Disable", true},
           {"Controller_Key_1_Toggle_On_Off", true},
           {"Controller_Global_MIDI_Output_Device", "Expander"}});
    const ParamMap before = editor->presets()->editBuffer;
    // The pressed signals are emitted directly, reaching the selection path without mouse events.
    emit editor->widget<QPushButton>("Key_Highlight_1")->pressed();
    emit editor->widget<QPushButton>("Key_Highlight_0")->pressed();
    emit editor->widget<QPushButton>("Bend_Highlight")->pressed();
    // Nothing may count as an edit: the buffer is unchanged, nothing is sent, the preset is not
    // dirty, the row name is unmarked and save stays disabled.
    QCOMPARE(editor->presets()->editBuffer, before);
    QCOMPARE(editor->messages->count(), 0);
    QVERIFY(!editor->presets()->dirty);
    QCOMPARE(editor->listTexts().at(0), QString("[ Preset 0 ]"));
    QVERIFY(!editor->widget<QPushButton>("saveButton")->isEnabled());
}

void TestControllerPane::foreignOutputTextShowsBlank()
{
    // An empty output device matches no combo item.
    store({{"Controller_Global_MIDI_Output_Device", ""}});
    show({"Key_Highlight_0"});
    // The combo shows blank (index -1), yet the stored "" is not replaced and nothing is sent.
    QCOMPARE(editor->widget<QComboBox>("Controller_Global_MIDI_Output_Device")->currentIndex(), -1);
    QCOMPARE(editor->presets()->editBuffer.value("Controller_Global_MIDI_Output_Device"), QVariant(""));
    QCOMPARE(editor->messages->count(), 0);
}

void TestControllerPane::emptySelectionChangesNothing()
{
    show({"Key_Highlight_5"});
    // An empty list is ignored: key 5 keeps its outline, and the loading flag still ends down.
    show({});
    QCOMPARE(editor->widget<QPushButton>("Key_Highlight_5")->styleSheet(), selectedSheet);
    QVERIFY(!editor->presets()->controllerPaneLoading);
}

void TestControllerPane::pressedButtonsSelect()
{
    auto *key5 = editor->widget<QPushButton>("Key_Highlight_5");
    auto *key9 = editor->widget<QPushButton>("Key_Highlight_9");
    // A plain click replaces the selection with the clicked key.
    QTest::mouseClick(key5, Qt::LeftButton);
    QCOMPARE(editor->presets()->selections, QStringList{"Key_Highlight_5"});
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // Shift is sent to the window as key events; the click on key 9 itself carries no modifier, so
    // adding to the selection depends on the window tracking Shift from these events.
    QApplication::sendEvent(editor->window.get(), &shiftDown);
    QTest::mouseClick(key9, Qt::LeftButton);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(editor->window.get(), &shiftUp);
    QCOMPARE(editor->presets()->selections, (QStringList{"Key_Highlight_5", "Key_Highlight_9"}));
    QCOMPARE(key5->styleSheet(), selectedSheet);
    QCOMPARE(key9->styleSheet(), selectedSheet);
    // With Shift released, a click on an already selected key makes it the only selection.
    QTest::mouseClick(key9, Qt::LeftButton);
    QCOMPARE(editor->presets()->selections, QStringList{"Key_Highlight_9"});
}

void TestControllerPane::paneEditWritesEverySelectedKey()
{
    // The selection includes the bend pad, though the key pane is the one edited.
    editor->presets()->selections = QStringList{"Key_Highlight_3", "Key_Highlight_7", "Bend_Highlight"};
    show(editor->presets()->selections);
    QSpinBox *note = spin("Controller_Key_Note_Number");
    // Select-all makes the typed digits replace the old value, and Return commits it.
    note->selectAll();
    QTest::keyClicks(note, "61");
    QTest::keyClick(note, Qt::Key_Return);
    const ParamMap &buffer = editor->presets()->editBuffer;
    QCOMPARE(buffer.value("Controller_Key_3_Note_Number"), QVariant(61));
    QCOMPARE(buffer.value("Controller_Key_7_Note_Number"), QVariant(61));
    // The key field's edit also lands in the bend pad's Note_Number.
    QCOMPARE(buffer.value("Controller_Bend_Pad_00_Note_Number"), QVariant(61));
    // All three writes go out in a single message.
    QCOMPARE(editor->messages->count(), 1);
    const ParamMap sent = editor->decoded(0);
    QCOMPARE(sent.value("Controller_Key_3_Note_Number"), QVariant(61));
    QCOMPARE(sent.value("Controller_Key_7_Note_Number"), QVariant(61));
    // The edit also reaches the working copy at index 0, not only the buffer and the device.
    QCOMPARE(editor->workingCopy(0).value("Controller_Key_7_Note_Number"), QVariant(61));
}

// One click, one message: the toggle the keyboard layer clears goes with the same edit.
void TestControllerPane::keyboardLayerClearsTheToggleInOneEdit()
{
    // Both keys start with the keyboard layer off and the toggle on, so the toggle box starts
    // enabled.
    store({{"Controller_Key_2_Keyboard_Layer_Enable_Disable", false}, {"Controller_Key_2_Toggle_On_Off", true},
           {"Controller_Key_6_Keyboard_Layer_Enable_Disable", false}, {"Controller_Key_6_Toggle_On_Off", true}});
    editor->presets()->selections = QStringList{"Key_Highlight_2", "Key_Highlight_6"};
    show(editor->presets()->selections);
    QCheckBox *toggle = check("Controller_Key_Toggle_On_Off");
    QVERIFY(toggle->isChecked() && toggle->isEnabled());

    check("Controller_Key_Keyboard_Layer_Enable_Disable")->click();
    // One message carries both keys' layer and toggle changes, not one message per field.
    QCOMPARE(editor->messages->count(), 1);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!toggle->isEnabled());
    QVERIFY(!spin("Controller_Key_Toggle_Value")->isEnabled());
    const ParamMap sent = editor->decoded(0);
    for (const char *key : {"Controller_Key_2_", "Controller_Key_6_"}) {
        const QString k = QLatin1String(key);
        QCOMPARE(editor->presets()->editBuffer.value(k + "Keyboard_Layer_Enable_Disable").toBool(), true);
        QCOMPARE(editor->presets()->editBuffer.value(k + "Toggle_On_Off").toBool(), false);
        // In the sent message the booleans arrive as integers 1 and 0.
        QCOMPARE(sent.value(k + "Keyboard_Layer_Enable_Disable").toInt(), 1);
        QCOMPARE(sent.value(k + "Toggle_On_Off").toInt(), 0);
    }
    // Shown again, the pane shows what is stored.
    show({"Key_Highlight_6"});
    // Showing key 6 alone reads the cleared toggle back, and since showing is not an edit the
    // count stays at 1.
    QVERIFY(!toggle->isChecked());
    QCOMPARE(editor->messages->count(), 1);
}

VELKORA_TEST_MAIN(TestControllerPane)
#include "tst_controllerpane.moc"
