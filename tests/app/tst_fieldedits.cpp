// Spin-box fields through the real, active main window, driven by mouse and keys: a field
// visited and left as it was, or with a popup opened over it, is no edit; a changed value is one
// edit, one message, however the field is left; a value still being typed is taken before
// anything saves, replaces or discards the edits.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Reads the library file afresh through libraryOnDisk, takes the preset stored under
// libraryKey(index), then the named value; a missing preset or key yields an invalid QVariant,
// which equals none of the numbers the tests expect.
QVariant savedValue(const EditorHome &home, int index, const QString &key)
{
    return libraryOnDisk(home).value(PresetManager::libraryKey(index)).toMap().value(key);
}

// How a field is left; or a popup opened over it while it keeps the focus, closed with Escape.
enum class Leave { Tab, Click, Return, MenuBar, ContextMenu, ComboList };

// The field's object name and its buffer key are the same string, so tests pass it both as the
// field to find and as the key to check.
const QString velocityMax = QStringLiteral("Keyboard_Velocity_Max");

} // namespace

// Needed so QTest::addColumn and QFETCH can carry Leave and MenuWay through the data rows; without
// them those columns do not compile.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(EditorWindow::MenuWay)

class TestFieldEdits : public EditorTestCase
{
    Q_OBJECT

private:
    // Owned by the editor; valid only between init, which builds and shows it, and cleanup.
    MainWindow *window() const { return editor->window.get(); }
    // The values now being edited; callers copy it into a ParamMap to keep a before-state, since
    // this reference follows later edits.
    const ParamMap &buffer() const { return editor->presets()->editBuffer; }
    // Searches every action in the window by its exact visible text, e.g. "New Preset..." with the
    // dots, and returns the first match, or null when none matches.
    QAction *action(const QString &text) const
    {
        for (QAction *a : window()->findChildren<QAction *>()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
    // The tab that holds the widget is shown, as the user would turn to it.
    void turnTo(QWidget *widget)
    {
        QTabWidget *tabs = editor->ui()->tabWidget;
        // Walks up the parent chain until a widget is a page of the tab widget; a widget on no
        // page leaves the current tab as it is.
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (tabs->indexOf(w) >= 0) {
                tabs->setCurrentWidget(w);
                return;
            }
        }
    }
    QAbstractSpinBox *field(const QString &name) const { return editor->widget<QAbstractSpinBox>(name); }
    // Clicks the line edit inside the spin box, where the user types, and fails at once if the
    // field did not take the focus.
    void clickInto(QAbstractSpinBox *box)
    {
        turnTo(box);
        QTest::mouseClick(box->findChild<QLineEdit *>(), Qt::LeftButton);
        QVERIFY(box->hasFocus());
    }
    void typeInto(QAbstractSpinBox *box, const QString &text)
    {
        clickInto(box);
        // Ctrl+A selects the whole text so the typed digits replace it: with "127" shown, typing
        // "100" gives "100", not "127100"; no Return follows, so the value is still being typed.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // The popup open now, closed with Escape as the user closes it.
    static void escapePopup()
    {
        // Static so the single-shot lambda in popUp can call it without capturing the test; Escape
        // goes to the popup's focus widget when it has one, and the wait lasts until no popup is
        // left.
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    void popUp(QAbstractSpinBox *box, Leave how)
    {
        // Each case opens one popup while the field keeps the focus; the menu bar case falls
        // through to the shared focus check and Escape, while the other two close their own popups
        // and return.
        switch (how) {
        case Leave::MenuBar: {
            QMenuBar *bar = window()->mainMenuBar;
            // The first menu of the bar must be File, so a changed menu order fails here rather
            // than clicking some other title.
            QAction *file = bar->actions().at(0);
            QCOMPARE(file->text(), QString("File"));
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
            break;
        }
        case Leave::ContextMenu: {
            // The right button's menu runs its own event loop: Escape comes from there.
            QTimer::singleShot(0, [] { escapePopup(); });
            auto *edit = box->findChild<QLineEdit *>();
            const QPoint at = edit->rect().center();
            // A right click is replayed as press, context-menu event, release; sendEvent does not
            // return while the menu is open, which is why Escape was queued before it.
            QTest::mousePress(edit, Qt::RightButton, Qt::NoModifier, at);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
            QCoreApplication::sendEvent(edit, &menu);
            QTest::mouseRelease(edit, Qt::RightButton, Qt::NoModifier, at);
            // Accepted shows the line edit handled the event, so a menu really opened over the
            // field.
            QVERIFY(menu.isAccepted());
            return;
        }
        case Leave::ComboList: {
            // A choice list on the field's tab; a click on it, as on the build platform's
            // style, leaves the focus where it is.
            QComboBox *combo = nullptr;
            for (QComboBox *c : editor->ui()->tabWidget->currentWidget()->findChildren<QComboBox *>()) {
                // Keeps the first visible, enabled combo on the current tab; a hidden or disabled
                // one cannot open its list.
                if (!combo && c->isVisible() && c->isEnabled())
                    combo = c;
            }
            QVERIFY(combo);
            // With tab-only focus a click opens the list without taking the focus, so the spin box
            // stays the focused widget while the list is open.
            combo->setFocusPolicy(Qt::TabFocus);
            QTest::mouseClick(combo, Qt::LeftButton);
            QVERIFY(!combo->hasFocus());
            escapePopup();
            return;
        }
        default:
            // Tab, Click and Return open no popup; they go through leave instead.
            QFAIL("not a popup");
        }
        QVERIFY(box->hasFocus());
        escapePopup();
    }
    void leave(QAbstractSpinBox *box, Leave how)
    {
        // Popups return before the final check because the field keeps its focus under them; Tab,
        // Return and Click must each move the focus off the field.
        switch (how) {
        case Leave::MenuBar:
        case Leave::ContextMenu:
        case Leave::ComboList:
            popUp(box, how);
            return;
        case Leave::Tab:
            QTest::keyClick(box, Qt::Key_Tab);
            break;
        case Leave::Return:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Leave::Click: {
            // The selected preset's row in the library list: it takes the focus, loads nothing.
            QListWidget *list = editor->list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(0)).center());
            break;
        }
        }
        QVERIFY(!box->hasFocus());
    }
    void doubleClick(int row)
    {
        QListWidget *list = editor->list();
        // The row is clicked, then double-clicked at its centre; row 1 is B and row 0 is A, in the
        // order init writes them.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void press(const QString &button, bool shift = false)
    {
        // With shift the Shift key is held on the window around the click, so the modifier is in
        // both the mouse event and the keyboard state; a shifted highlight adds its key to the
        // selection.
        if (shift)
            QTest::keyPress(window(), Qt::Key_Shift);
        QTest::mouseClick(editor->widget<QPushButton>(button), Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (shift)
            QTest::keyRelease(window(), Qt::Key_Shift, Qt::ShiftModifier);
    }
    // An untouched field leaves the file as it was at startup, the buffer and A's working copy as
    // before, nothing dirty, the row shown without a star (an edit shows "[ A* ]") and no message
    // sent.
    void expectUnedited(const ParamMap &before)
    {
        QCOMPARE(libraryOnDisk(*home), savedAtStart);
        QCOMPARE(buffer(), before);
        QCOMPARE(editor->workingCopy(0), before);
        QVERIFY(!editor->presets()->dirty);
        QCOMPARE(editor->listTexts().at(0), QString("[ A ]"));
        QCOMPARE(editor->messages->count(), 0);
    }

private slots:
    void init()
    {
        // A fresh home for each test; the library is written before the editor is built so that
        // the editor loads it.
        home = std::make_unique<EditorHome>();
        // Keys 3 and 5 differ; key 0's toggle fields are open for editing.
        home->writeLibrary(QJsonObject{
            // Pressure Sensitivity 1 is below what its field shows (0.25 to 2).
            {"Preset_000", QJsonObject{{"Preset_Name", "A"}, {"Keyboard_Global_Pressure_Sensitivity", 1},
                                       {"Controller_Key_3_Note_Number", 40}, {"Controller_Key_3_Channel", 1},
                                       {"Controller_Key_5_Note_Number", 50}, {"Controller_Key_5_Channel", 4},
                                       {"Controller_Key_0_Keyboard_Layer_Enable_Disable", false},
                                       {"Controller_Key_0_Toggle_On_Off", true}}},
            // One value of each layer to copy.
            {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Keyboard_Velocity_Min", 20},
                                       {"Controller_Key_1_Note_Number", 33}, {"CV_Out_CV_2_Gain", 70}}},
            {"Preset_002", QJsonObject{{"Preset_Name", "C"}}}});
        editor = std::make_unique<EditorWindow>();
        window()->show();
        // Focus, shortcuts and popups need an active window, so nothing runs until the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        editor->presets()->syncFlag = true;
        // Preset A stores no Velocity Max, yet the buffer holds 127; the typed 100 and 101 of
        // later tests are compared against this starting value.
        QCOMPARE(buffer().value(velocityMax), QVariant(127));
        savedAtStart = libraryOnDisk(*home);
    }
    void cleanup() { stopEditor(); }

private:
    QVariantMap savedAtStart; // the library file once the editor has started

private slots:
    void visitIsNoEdit_data();
    void visitIsNoEdit();
    void paneVisitLeavesOtherKeys_data();
    void paneVisitLeavesOtherKeys();
    void oneEditOneMessage_data();
    void oneEditOneMessage();
    void bendPadGetsNoToggleFields();
    void typedValueIsTakenFirst_data();
    void typedValueIsTakenFirst();
    void typedValueGoesUnderAPaste_data();
    void typedValueGoesUnderAPaste();
};

void TestFieldEdits::visitIsNoEdit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Leave>("how");
    // Seven fields, each left by Tab and by a click, give 14 rows; six popup rows follow, 20 in
    // all.
    for (const char *name : {"Keyboard_Velocity_Max", "Keyboard_Velocity_Gain", "Globals_Tilt_Sensitivity",
                             "CV_Out_CV_1_Channel", "Controller_Key_Note_Number", "Controller_Key_Channel",
                             "Controller_Bend_Pad_Channel"}) {
        QTest::addRow("%s, Tab", name) << name << Leave::Tab;
        QTest::addRow("%s, click elsewhere", name) << name << Leave::Click;
    }
    QTest::newRow("Velocity Max, menu bar opened") << velocityMax << Leave::MenuBar;
    QTest::newRow("Velocity Max, its context menu") << velocityMax << Leave::ContextMenu;
    QTest::newRow("Velocity Max, a combo's list") << velocityMax << Leave::ComboList;
    QTest::newRow("Velocity Gain, menu bar opened") << "Keyboard_Velocity_Gain" << Leave::MenuBar;
    // Pressure Sensitivity holds a stored value its field cannot show as it is, so a visit that
    // wrote back the shown value would count as an edit.
    QTest::newRow("Pressure Sensitivity stored 1, menu bar opened")
        << "Keyboard_Global_Pressure_Sensitivity" << Leave::MenuBar;
    QTest::newRow("Pressure Sensitivity stored 1, its context menu")
        << "Keyboard_Global_Pressure_Sensitivity" << Leave::ContextMenu;
}

// Visited and left as it was, or a popup opened over it: nothing stored, marked or sent, and a
// switch asks nothing.
void TestFieldEdits::visitIsNoEdit()
{
    QFETCH(QString, name);
    QFETCH(Leave, how);
    const ParamMap before = buffer();
    QAbstractSpinBox *box = field(name);
    QVERIFY(box);
    turnTo(box);
    // Bend pad fields are reached with the bend pad selected, so its highlight button is pressed
    // first.
    if (name.startsWith("Controller_Bend_Pad"))
        press("Bend_Highlight");
    clickInto(box);
    leave(box, how);
    expectUnedited(before);

    // No answers are queued, so any dialog shown during the switch to B is recorded in seen; an
    // empty list means the switch asked nothing, as it would for an unedited preset.
    DialogAnswers answers;
    doubleClick(1);
    QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    QCOMPARE(answers.seen, QStringList());
}

void TestFieldEdits::paneVisitLeavesOtherKeys_data()
{
    QTest::addColumn<QList<Leave>>("popups");
    // One row with no popup, and one row for each popup kind.
    QTest::newRow("visits") << QList<Leave>();
    QTest::newRow("menu bar opened") << QList<Leave>{Leave::MenuBar};
    QTest::newRow("its context menu") << QList<Leave>{Leave::ContextMenu};
    QTest::newRow("a combo's list") << QList<Leave>{Leave::ComboList};
}

// With keys 3 and 5 selected the pane shows key 3; visiting its fields, or opening a popup over
// one, copies nothing to key 5.
void TestFieldEdits::paneVisitLeavesOtherKeys()
{
    QFETCH(QList<Leave>, popups);
    const ParamMap before = buffer();
    editor->ui()->tabWidget->setCurrentWidget(editor->ui()->tab_ctl);
    press("Key_Highlight_3");
    // The shifted press adds key 5 to key 3, and the pane then shows key 3's note, 40.
    press("Key_Highlight_5", true);
    QCOMPARE(editor->presets()->selections, (QStringList{"Key_Highlight_3", "Key_Highlight_5"}));
    QAbstractSpinBox *note = field("Controller_Key_Note_Number");
    QAbstractSpinBox *channel = field("Controller_Key_Channel");
    QCOMPARE(note->text(), QString("40"));

    clickInto(note);
    leave(note, Leave::Tab);
    clickInto(channel);
    leave(channel, Leave::Tab);
    clickInto(channel);
    // The save goes through while the channel field still holds the focus; expectUnedited later
    // shows that it wrote back exactly the startup file and marked nothing.
    QTest::keyClick(channel, Qt::Key_S, Qt::ControlModifier); // a save takes no visited value
    editor->messages->clear(); // a save sends what it saved
    clickInto(note);
    for (Leave popup : popups)
        popUp(note, popup);
    // Selecting another key takes the focus from the note field, one more way of leaving it.
    press("Key_Highlight_7"); // leaves the field by selecting another key
    QVERIFY(!note->hasFocus());

    expectUnedited(before);
    // Key 5 keeps its own 50 and 4 in the buffer and on disk; a visited value of key 3 copied
    // across would show here.
    QCOMPARE(buffer().value("Controller_Key_5_Note_Number"), QVariant(50));
    QCOMPARE(buffer().value("Controller_Key_5_Channel"), QVariant(4));
    QCOMPARE(savedValue(*home, 0, "Controller_Key_5_Channel"), QVariant(4));
}

void TestFieldEdits::oneEditOneMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QVariantList>("stored");

    // Three typed values per row, one for each way of leaving the field in the test.
    const QStringList numbers{"11", "12", "13"};
    const QVariantList stored{11, 12, 13};
    // With no key selected the pane edits key 0, so each key field's value is checked under
    // Controller_Key_0_; the bend pad uses Controller_Bend_Pad_00_.
    for (const char *f : {"Note_Number", "Note_Velocity", "Pressure_Control_Number", "Pressure_Return_Value",
                          "Tilt_Control_Number", "Tilt_Return_Value", "Toggle_Control_Number", "Toggle_Value",
                          "Toggle_Return_Value"})
        QTest::addRow("key %s", f) << QString("Controller_Key_%1").arg(f) << QString("Controller_Key_0_%1").arg(f)
                                   << numbers << stored;
    for (const char *f : {"Note_Number", "Note_Velocity", "Pressure_Control_Number", "Pressure_Return_Value",
                          "Tilt_Control_Number", "Tilt_Return_Value"})
        QTest::addRow("bend pad %s", f) << QString("Controller_Bend_Pad_%1").arg(f)
                                        << QString("Controller_Bend_Pad_00_%1").arg(f) << numbers << stored;
    // Channels store one less than the field shows: typed "11" is stored as 10.
    QTest::newRow("key Channel") << "Controller_Key_Channel" << "Controller_Key_0_Channel" << numbers
                                 << QVariantList{10, 11, 12};
    QTest::newRow("bend pad Channel") << "Controller_Bend_Pad_Channel" << "Controller_Bend_Pad_00_Channel"
                                      << numbers << QVariantList{10, 11, 12};
    QTest::newRow("velocity max") << velocityMax << velocityMax << numbers << stored;
    // Velocity Gain stores a hundred times what is typed: "0.75" is stored as 75.
    QTest::newRow("velocity gain") << "Keyboard_Velocity_Gain" << "Keyboard_Velocity_Gain"
                                   << QStringList{"0.5", "0.75", "1.25"} << QVariantList{50, 75, 125};
}

// Each edit, ended by Return, Tab or a click elsewhere, is stored and makes exactly one message.
void TestFieldEdits::oneEditOneMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QStringList, typed);
    QFETCH(QVariantList, stored);
    QAbstractSpinBox *box = field(name);
    QVERIFY(box);
    turnTo(box);
    if (name.startsWith("Controller_Bend_Pad"))
        press("Bend_Highlight");
    // A disabled field would take no typing, so this check fails early with a clear cause.
    QVERIFY(box->isEnabled());

    const Leave ways[] = {Leave::Return, Leave::Tab, Leave::Click};
    // Edit n is ended by ways[n]: Return, then Tab, then a click; after each one the message count
    // is exactly n + 1, and message n carries the value just stored.
    for (int n = 0; n < 3; ++n) {
        typeInto(box, typed.at(n));
        leave(box, ways[n]);
        QCOMPARE(editor->messages->count(), n + 1);
        // On failure the stored value is printed, which shows a channel or gain conversion that
        // went wrong.
        QVERIFY2(sameValue(buffer().value(key), stored.at(n)), qPrintable(buffer().value(key).toString()));
        QVERIFY(sameValue(editor->decoded(n).value(key), stored.at(n)));
        QCOMPARE(editor->listTexts().at(0), QString("[ A* ]"));
    }
}

// The pane writes only fields a sensor has: the bend pad has no toggle fields.
void TestFieldEdits::bendPadGetsNoToggleFields()
{
    editor->ui()->tabWidget->setCurrentWidget(editor->ui()->tab_ctl);
    press("Key_Highlight_3");
    // Key 3 and, shifted, the bend pad are both selected, so the pane writes to both sensors at
    // once.
    press("Bend_Highlight", true);
    auto *keyboardLayer = editor->widget<QCheckBox>("Controller_Key_Keyboard_Layer_Enable_Disable");
    auto *toggle = editor->widget<QCheckBox>("Controller_Key_Toggle_On_Off");
    QVERIFY(keyboardLayer->isChecked());
    // Clearing the layer box opens the toggle fields; the later click checks it again, as the
    // final checks expect for the bend pad.
    QTest::mouseClick(keyboardLayer, Qt::LeftButton);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QAbstractSpinBox *value = field("Controller_Key_Toggle_Value");
    typeInto(value, "5");
    leave(value, Leave::Return);
    QTest::mouseClick(keyboardLayer, Qt::LeftButton);
    QVERIFY(keyboardLayer->isChecked());
    QCOMPARE(buffer().value("Controller_Key_3_Toggle_Value"), QVariant(5));
    // Both sensors take the layer box, but only key 3 takes the toggle value.
    QCOMPARE(buffer().value("Controller_Bend_Pad_00_Keyboard_Layer_Enable_Disable"), QVariant(true));

    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->presets()->dirty);
    const QVariantMap saved = libraryOnDisk(*home).value("Preset_000").toMap();
    QCOMPARE(saved.value("Controller_Key_3_Toggle_Value"), QVariant(5));
    // Both the buffer, turned into a QVariantMap so that the list holds one type, and the saved
    // preset must lack any bend pad toggle key.
    for (const QVariantMap &preset : {QVariantMap(buffer()), saved}) {
        for (auto it = preset.cbegin(); it != preset.cend(); ++it)
            QVERIFY2(!it.key().startsWith("Controller_Bend_Pad_00_Toggle"), qPrintable(it.key()));
    }
}

void TestFieldEdits::typedValueIsTakenFirst_data()
{
    QTest::addColumn<QString>("step");
    // Each step is an action's text, a button's object name, or a word handled by the test itself:
    // "switch", "close" and the menu-bar case.
    for (const char *step : {"Ctrl+S", "Save Preset", "saveButton", "New Preset...", "Revert Preset",
                             "switch", "Basic 2.0", "Delete Preset", "deletePreset", "Ctrl+D", "close",
                             "menu bar, then a click"})
        QTest::newRow(step) << step;
}

// 100 typed into Velocity Max, no Return: each step takes it as the edit it is, then acts; a
// delete then removes the row highlighted before, C.
void TestFieldEdits::typedValueIsTakenFirst()
{
    QFETCH(QString, step);
    QListWidget *list = editor->list();
    const bool deletes = step == "Delete Preset" || step == "deletePreset" || step == "Ctrl+D";
    // Clicking row 2 only highlights C, so the delete targets C while A stays the edited preset.
    if (deletes) // C, highlighted, is the one deleted
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(2)).center());
    // The save button is enabled only after an edit, so a Velocity Min edit ended by Return comes
    // first.
    if (step == "saveButton") { // the button is enabled by an edit before
        QAbstractSpinBox *min = field("Keyboard_Velocity_Min");
        typeInto(min, "3");
        leave(min, Leave::Return);
        QVERIFY(editor->widget<QPushButton>(step)->isEnabled());
    }
    QAbstractSpinBox *box = field(velocityMax);
    typeInto(box, "100");
    QCOMPARE(box->text(), QString("100"));

    DialogAnswers answers;
    if (deletes)
        answers.then(DialogAnswers::click("Delete"));
    if (step == "Ctrl+S" || step == "Ctrl+D") {
        // The shortcut goes to the spin box itself, so it fires while the typed value is still in
        // the field.
        QTest::keyClick(box, step == "Ctrl+S" ? Qt::Key_S : Qt::Key_D, Qt::ControlModifier);
    } else if (step == "saveButton" || step == "deletePreset") {
        QTest::mouseClick(editor->widget<QPushButton>(step), Qt::LeftButton);
    } else if (step == "menu bar, then a click") {
        // The menu takes nothing; leaving the field takes the value, once.
        popUp(box, Leave::MenuBar);
        leave(box, Leave::Click);
        // Exactly one message: opening the menu took nothing, and leaving the field took 100 once.
        QCOMPARE(editor->messages->count(), 1);
        QCOMPARE(editor->decoded(0).value(velocityMax), QVariant(100));
    } else if (step == "switch") {
        answers.then(DialogAnswers::click("Save"));
        doubleClick(1);
    } else if (step == "close") {
        answers.then(DialogAnswers::click("Save"));
        window()->close();
    } else {
        if (step == "New Preset...")
            answers.then(DialogAnswers::name("A Sine"));
        else if (step == "Basic 2.0")
            answers.then(DialogAnswers::click("Cancel"));  // should the import ask
        QAction *entry = action(step);
        QVERIFY(entry);
        entry->trigger();
    }
    // Waits up to five seconds for every queued answer; the import is exempt because it may never
    // ask.
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered() || step == "Basic 2.0"; }, 5000));
    // A dialog with no queued answer counts as unexpected.
    QCOMPARE(answers.unexpected, 0);

    if (step == "Ctrl+S" || step == "Save Preset" || step == "saveButton" || step == "close") {
        QCOMPARE(savedValue(*home, 0, velocityMax), QVariant(100));
        QVERIFY(!editor->presets()->dirty);
        // Closing hides the window after the save; every other save step leaves it shown.
        QCOMPARE(window()->isVisible(), step != "close");
        if (step == "close")
            QCOMPARE(answers.seen, QStringList{"Save Changes to [ A* ]?"});
    } else if (step == "New Preset...") {
        // The new preset appears at index 3 with the typed 100, while A on disk keeps 127.
        QCOMPARE(savedValue(*home, 3, "Preset_Name"), QVariant("A Sine"));
        QCOMPARE(savedValue(*home, 3, velocityMax), QVariant(100));
        QCOMPARE(savedValue(*home, 0, velocityMax), QVariant(127));
    } else if (step == "Revert Preset") {
        // Taken, then discarded as any edit is.
        QCOMPARE(editor->messages->count(), 2);
        QCOMPARE(editor->decoded(0).value(velocityMax), QVariant(100));
        QCOMPARE(editor->decoded(1).value(velocityMax), QVariant(127));
        QCOMPARE(box->text(), QString("127"));
        QCOMPARE(editor->workingCopy(0).value(velocityMax), QVariant(127));
        QVERIFY(!editor->presets()->dirty);
    } else if (step == "switch") {
        QCOMPARE(answers.seen, QStringList{"Save Changes to [ A* ]?"});
        QCOMPARE(savedValue(*home, 0, velocityMax), QVariant(100));
        QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    } else {
        // Importing or deleting another preset: the edit is in the edited preset's working copy.
        QCOMPARE(editor->workingCopy(0).value(velocityMax), QVariant(100));
        QCOMPARE(savedValue(*home, 0, velocityMax), QVariant(127));
        QCOMPARE(editor->listTexts().at(0), QString("[ A* ]"));
    }
    if (deletes) {
        QCOMPARE(answers.seen, QStringList{"Are you sure you want to delete the preset:\n\"C\"?"});
        QStringList saved;
        for (const QVariant &preset : libraryOnDisk(*home))
            saved << preset.toMap().value("Preset_Name").toString();
        // Only C is gone from disk, and A's row still shows its unsaved edit.
        QCOMPARE(saved, (QStringList{"A", "B"}));
        QCOMPARE(editor->listTexts(), (QStringList{"[ A* ]", "B"}));
    }
}

void TestFieldEdits::typedValueGoesUnderAPaste_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("pastedKey");
    QTest::addColumn<QVariant>("pasted");
    QTest::addColumn<EditorWindow::MenuWay>("way");
    // Three field-and-layer pairs, each with the menu chosen by a click and by keys: six rows.
    for (const auto way : {EditorWindow::MenuWay::Click, EditorWindow::MenuWay::Keys}) {
        const char *how = way == EditorWindow::MenuWay::Click ? "click" : "Return";
        QTest::addRow("Tempo, %s", how) << "SEQ_tempo" << "77" << QVariant(77) << "Keyboard"
                                        << "Keyboard_Velocity_Min" << QVariant(20) << way;
        // Like the channels, LED Remote Channel stores one less than typed: "9" is stored as 8.
        QTest::addRow("LED Remote Channel, %s", how) << "Keyboard_Global_LED_Remote_Channel" << "9" << QVariant(8)
                                                     << "CV" << "CV_Out_CV_2_Gain" << QVariant(70) << way;
        // The pasted values are B's from init: Velocity Min 20, CV 2 Gain 70, key 1's note 33.
        QTest::addRow("Velocity Max, %s", how) << velocityMax << "101" << QVariant(101) << "Controller"
                                               << "Controller_Key_1_Note_Number" << QVariant(33) << way;
    }
}

// A layer of B copied; in A a value typed into a field of another layer, no Return, then the
// layer pasted from the Edit menu: the typed value is taken first, the layer goes on top, one
// message each, and Save keeps both.
void TestFieldEdits::typedValueGoesUnderAPaste()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, layer);
    QFETCH(QString, pastedKey);
    QFETCH(QVariant, pasted);
    QFETCH(EditorWindow::MenuWay, way);
    const QString submenu = "Copy/Paste Layer";
    // Switching to B and copying its layer fills the clipboard with the values the paste must
    // bring into A.
    doubleClick(1);
    QCOMPARE(buffer().value(pastedKey), pasted);
    editor->chooseFromSubmenu(" Edit", submenu, "Copy " + layer + " Layer", EditorWindow::MenuWay::Click);
    doubleClick(0);
    QCOMPARE(editor->presets()->selectedPresetIndex, 0);
    const QVariant before = buffer().value(pastedKey);
    QVERIFY(before != pasted);
    // Messages from the switches are dropped, so only the typed value and the paste are counted.
    editor->messages->clear();

    auto *box = qobject_cast<QSpinBox *>(field(name));
    QVERIFY(box);
    typeInto(box, typed);
    editor->chooseFromSubmenu(" Edit", submenu, "Paste " + layer + " Layer", way);
    // A failed check inside chooseFromSubmenu returns only from that helper, so the test stops
    // here.
    if (QTest::currentTestFailed())
        return;

    // The field still shows what was typed, e.g. 9, while the buffer holds the stored 8.
    QCOMPARE(box->value(), typed.toInt());
    QVERIFY(sameValue(buffer().value(name), stored));
    QVERIFY(sameValue(buffer().value(pastedKey), pasted));
    QVERIFY(sameValue(editor->workingCopy(0).value(name), stored));
    QVERIFY(sameValue(editor->workingCopy(0).value(pastedKey), pasted));
    QCOMPARE(editor->listTexts().at(0), QString("[ A* ]"));
    QCOMPARE(editor->messages->count(), 2);
    // Message 0 holds the typed value with the pasted key still at its old value; message 1 adds
    // the paste. That order shows the typed value was taken before the layer went on.
    QVERIFY(sameValue(editor->decoded(0).value(name), stored));
    QVERIFY(sameValue(editor->decoded(0).value(pastedKey), before));
    QVERIFY(sameValue(editor->decoded(1).value(name), stored));
    QVERIFY(sameValue(editor->decoded(1).value(pastedKey), pasted));

    // Saving must write both the typed value and the pasted one to disk.
    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!editor->presets()->dirty);
    QVERIFY(sameValue(savedValue(*home, 0, name), stored));
    QVERIFY(sameValue(savedValue(*home, 0, pastedKey), pasted));
}

VELKORA_TEST_MAIN(TestFieldEdits)
#include "tst_fieldedits.moc"
