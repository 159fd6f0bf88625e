// No edit is lost without a question: switching presets, closing and deleting through the real
// main window, every question answered as a user would, with what the library file holds and
// how many preset messages went out checked afterwards.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>

namespace {

// One key names both the combo box that editCurve finds by object name and the field read back
// from the edit buffer, the working copy and the library file, so the edit and every check meet on
// the same value.
const QString curveKey = QStringLiteral("Keyboard_Velocity_Curve");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so the before-and-after comparisons
    // still run and two unreadable reads compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a key pressed on a question met: the buttons in order, the one holding the focus, and
// whether the question was still open after it (it is then closed, so that no test hangs).
struct KeyOnQuestion
{
    // Button texts in findChildren order; keysOnTheQuestion expects them as Don't Save, Cancel,
    // Save.
    QStringList buttons;
    // Left empty when the key lands on anything other than a push button.
    QString focused;
    // Set only after the key has been delivered; keysOnTheQuestion requires it to end false.
    bool stayedOpen = false;
};

// A key pressed on the question as a user presses it: it goes to the widget holding the focus.
DialogAnswers::Answer pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, KeyOnQuestion *met)
{
    // Copies key, modifiers and the met pointer; met points at a local of the test, which lives
    // until the test returns.
    return [=](QWidget *dialog) {
        // QPointer turns null if the key's answer destroys the question, so the visibility check
        // after the key reads a deleted question as closed instead of touching freed memory.
        QPointer<QWidget> question(dialog);
        // Deferred to the question's own event loop, so the question is on screen and focused when
        // the key arrives; with the question as context the call is dropped if it is destroyed
        // first.
        QTimer::singleShot(0, dialog, [=] {
            for (const QPushButton *button : question->findChildren<QPushButton *>())
                met->buttons << button->text();
            // The application's focus widget counts only when it sits inside the question;
            // otherwise the question's own focus widget, or the question itself, takes the key, so
            // the key never reaches the main window.
            QWidget *target = QApplication::focusWidget();
            if (!target || target->window() != question)
                target = question->focusWidget() ? question->focusWidget() : question.data();
            if (auto *button = qobject_cast<QPushButton *>(target))
                met->focused = button->text();
            QTest::keyClick(target, key, modifiers);
            // A null pointer here reads as closed, the same as hidden.
            met->stayedOpen = question && question->isVisible();
            // Closing a question the key left open keeps the modal loop from blocking the rest of
            // the test.
            if (met->stayedOpen)
                question->close();
        });
    };
}

} // namespace

// Every test builds its own home and window. cleanup resets the editor before the home, so the
// window goes away while the home it was built on still exists.
class TestUnsaved : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorHome> home;
    std::unique_ptr<EditorWindow> editor;

    // The home and its library come first, so the window reads them when it is built. Showing the
    // window and waiting for exposure gives the geometry, focus and key checks a real window.
    // Unless it is given names, the library holds three presets, named Preset 0 to Preset 2 in the
    // checks.
    void start(const QStringList &names = EditorHome::numberedNames(3))
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(names);
        editor = std::make_unique<EditorWindow>();
        editor->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
        // Set once the window is up; deleteNamelessPreset builds its editor without start and
        // leaves this flag untouched.
        editor->presets()->syncFlag = true;
    }
    // An edit of preset 0 through its widget: the curve becomes "Sine".
    void editCurve()
    {
        auto *curve = editor->widget<QComboBox>(curveKey);
        // Preset 0 starts on Linear, as switchAnswers finds on disk after Don't Save, so picking
        // Sine is a real change that marks the buffer dirty.
        curve->setCurrentIndex(curve->findText("Sine"));
        QVERIFY(editor->presets()->dirty);
        // Cleared after the edit, so later counts hold only what the switch, close or delete sent.
        editor->messages->clear();
    }
    void doubleClick(int row) { editor->doubleClickRow(row); }
    // Returns false after 5000 ms instead of failing, so a caller can check state first and verify
    // the wait later, as keysOnTheQuestion does.
    bool waitAnswered(const DialogAnswers &answers)
    {
        return QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000);
    }

private slots:
    void cleanup()
    {
        editor.reset();
        home.reset();
    }

    void questionBoxes_data();
    void questionBoxes();
    void switchAsksEveryTime();
    void switchAnswers_data();
    void switchAnswers();
    void switchWithoutWarnings();
    void closeWithoutEditsCloses_data();
    void closeWithoutEditsCloses();
    void closeRefused_data();
    void closeRefused();
    void closeDontSave();
    void closeSave_data();
    void closeSave();
    void closeWithoutSelectedPreset_data();
    void closeWithoutSelectedPreset();
    void keysOnTheQuestion_data();
    void keysOnTheQuestion();
    void deleteNoCurrentRow();
    void deleteNamesAndRemovesTheCurrentRow();
    void deleteNamelessPreset();
};

// The three small question boxes: frameless, 300 x 100 over the window's centre, their label
// and their buttons where and as the editor draws them.
void TestUnsaved::questionBoxes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("buttons");
    // Left edges of the buttons, each 70 wide at y 60. For example, 10, 140 and 220 give right
    // edges 80, 210 and 290, all inside the 300-wide box.
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QStringList>("styles");

    // Only the switch question has the darker background and the border in its sheet; close and
    // delete share the lighter one.
    QTest::newRow("switch") << "switch" << "QWidget{background: rgba(100,100,100, 255); border-color:black; border:5px}"
                            << "Save Changes to [ Preset 0* ]?" << QStringList{"Don't Save", "Cancel", "Save"}
                            << QList<int>{10, 140, 220} << QStringList{"Blue", "Gray", "Blue"};
    QTest::newRow("close") << "close" << "QWidget{background: rgba(120,120,120, 255);}"
                           << "Save Changes to [ Preset 0* ]?" << QStringList{"Don't Save", "Cancel", "Save"}
                           << QList<int>{10, 140, 220} << QStringList{"Blue", "Gray", "Blue"};
    // Two buttons at 80 and 160 cover 80 to 150 and 160 to 230, leaving 10 pixels between them.
    QTest::newRow("delete") << "delete" << "QWidget{background: rgba(120,120,120, 255);}"
                            << "Are you sure you want to delete the preset:\n\"Preset 0\"?"
                            << QStringList{"Cancel", "Delete"} << QList<int>{80, 160}
                            << QStringList{"Gray", "Blue"};
}

void TestUnsaved::questionBoxes()
{
    QFETCH(QString, path);
    QFETCH(QString, sheet);
    QFETCH(QString, label);
    QFETCH(QStringList, buttons);
    QFETCH(QList<int>, xs);
    QFETCH(QStringList, styles);
    // The edit comes first, because without unsaved changes neither the switch nor the close would
    // ask.
    start();
    editCurve();
    MainWindow *window = editor->window.get();

    // QCOMPARE inside the callback returns only from the callback, so this flag shows that the
    // checks were reached at all.
    bool inspected = false;
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Cancel", [&](QWidget *dialog) {
        inspected = true;
        QCOMPARE(dialog->parentWidget(), window);
        // Both flags are masked together, so a question missing either one fails.
        QCOMPARE(dialog->windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint),
                 Qt::Dialog | Qt::FramelessWindowHint);
        QCOMPARE(dialog->size(), QSize(300, 100));
        QCOMPARE(dialog->minimumSize(), QSize(300, 100));
        QCOMPARE(dialog->maximumSize(), QSize(300, 100));
        // The question is frameless, so its frame geometry is its own rectangle, while the main
        // window's frame includes its decorations.
        const QRect frame = window->frameGeometry();
        // Over the centre of the window's frame, to the pixel that integer halves allow.
        const QPoint offCentre = dialog->frameGeometry().center() - frame.center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(dialog->styleSheet(), sheet);
        auto *text = dialog->findChild<QLabel *>();
        QCOMPARE(text->text(), label);
        // The label spans the full width and ends at y 60, where the buttons begin.
        QCOMPARE(text->geometry(), QRect(0, 10, 300, 50));
        QCOMPARE(text->styleSheet(), QString("font: 12pt;"));
        QCOMPARE(text->alignment(), Qt::Alignment(Qt::AlignCenter));
        // Plain text, so a preset name that looks like markup is shown literally.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        const QList<QPushButton *> found = dialog->findChildren<QPushButton *>();
        QCOMPARE(found.size(), buttons.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *button = found.at(i);
            QCOMPARE(button->text(), buttons.at(i));
            QCOMPARE(button->geometry(), QRect(xs.at(i), 60, 70, 28));
            // The style name picks the resource file; for example Blue opens
            // BlueButtonStyleSheet.qss, and the button's sheet must match its bytes exactly.
            QFile style(QStringLiteral(":/stylesheets/resources/stylesheets/%1ButtonStyleSheet.qss").arg(styles.at(i)));
            QVERIFY(style.open(QIODevice::ReadOnly));
            QCOMPARE(button->styleSheet(), QString::fromLatin1(style.readAll()));
        }
        // Only the delete question is checked for focus on its last button, Delete.
        if (path == "delete")
            QCOMPARE(dialog->focusWidget(), found.last());
    }));
    // Each row reaches its question by a different route: a double click on row 1, closing the
    // window, or calling the delete slot directly.
    if (path == "switch")
        doubleClick(1);
    else if (path == "close")
        window->close();
    else
        window->slotDeletePresetQuery();
    QVERIFY(waitAnswered(answers));
    QVERIFY(inspected);
    QCOMPARE(answers.unexpected, 0);
    QVERIFY(window->isVisible());
    // Cancel must leave all three presets in the list.
    QCOMPARE(editor->list()->count(), 3);
}

// The first switch after start-up asks, and so does every one after it.
void TestUnsaved::switchAsksEveryTime()
{
    start();
    editCurve();
    DialogAnswers answers;
    // Two answers for two switches: Cancel leaves preset 0 selected and dirty, so the second
    // switch asks about the same preset.
    answers.then(DialogAnswers::click("Cancel")).then(DialogAnswers::click("Cancel"));
    doubleClick(1);
    doubleClick(2);
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.seen, QStringList({"Save Changes to [ Preset 0* ]?", "Save Changes to [ Preset 0* ]?"}));
    QCOMPARE(answers.unexpected, 0);
}

void TestUnsaved::switchAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("curveOnDisk");
    QTest::addColumn<QString>("workingCurve");
    QTest::addColumn<int>("messages");
    // Don't Save loads preset 1 and drops the edit; Cancel stays on preset 0 with Sine and sends
    // nothing; Save writes Sine to disk and then loads preset 1. Each load sends one message.
    QTest::newRow("Don't Save") << "Don't Save" << 1 << "Linear" << "Linear" << 1;
    QTest::newRow("Cancel") << "Cancel" << 0 << "Linear" << "Sine" << 0;
    QTest::newRow("Save") << "Save" << 1 << "Sine" << "Sine" << 1;
}

void TestUnsaved::switchAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, loaded);
    QFETCH(QString, curveOnDisk);
    QFETCH(QString, workingCurve);
    QFETCH(int, messages);
    start();
    // Preset 1 gets a maximum of 101 in memory only, so the one message sent can be told apart as
    // preset 1's when checked below.
    editor->presets()->jsonMasterMapEDITABLE.insert("Preset_001", [&] {
        QVariantMap preset = editor->workingCopy(1);
        preset.insert("Keyboard_Velocity_Max", 101);
        return preset;
    }());
    // A linked device would be offered the saved preset: the switch's save never offers it.
    editor->window->deviceLinked = true;
    editCurve();
    // Counts the send-to-board prompts, which must stay at zero for every answer.
    QSignalSpy prompts(editor->presets(), SIGNAL(signalSendPresetsToBoardDialog(QString)));

    DialogAnswers answers;
    answers.then(DialogAnswers::click(answer));
    doubleClick(1);
    QVERIFY(waitAnswered(answers));
    // Gives the load that follows the answer time to finish before the state is read.
    QTest::qWait(20);
    QCOMPARE(answers.unexpected, 0);

    PresetManager *presets = editor->presets();
    QCOMPARE(presets->selectedPresetIndex, loaded);
    QCOMPARE(presets->editBuffer.value("Preset_Name").toString(), QString("Preset %1").arg(loaded));
    QCOMPARE(presets->dirty, answer == "Cancel");
    QCOMPARE(libraryOnDisk(*home).value("Preset_000").toMap().value(curveKey).toString(), curveOnDisk);
    QCOMPARE(editor->workingCopy(0).value(curveKey).toString(), workingCurve);
    QCOMPARE(editor->messages->count(), messages);
    if (messages)
        QCOMPARE(editor->decoded(0).value("Keyboard_Velocity_Max"), QVariant(101));
    QCOMPARE(prompts.count(), 0);
    // Brackets and a star mark the selected preset with unsaved edits; once another preset is
    // loaded, the row reads plainly.
    QCOMPARE(editor->listTexts().at(0), answer == "Cancel" ? QString("[ Preset 0* ]") : QString("Preset 0"));
}

// With warnings off a switch loads at once; the edits of the preset left are dropped.
void TestUnsaved::switchWithoutWarnings()
{
    start();
    // Turns the warnings off; the text then names the next action, Enable.
    editor->window->unsavedWarningsAction->trigger();
    QCOMPARE(editor->window->unsavedWarningsAction->text(), QString("Enable Unsaved Change Warnings"));
    editCurve();
    DialogAnswers answers;
    doubleClick(1);
    // There is no answer to wait for, so a short fixed wait lets any question appear before seen
    // is checked.
    QTest::qWait(50);
    QCOMPARE(answers.seen, QStringList());
    QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    // Preset 0's working copy is back on Linear: the dropped edit left no trace in memory.
    QCOMPARE(editor->workingCopy(0).value(curveKey).toString(), QString("Linear"));
    QCOMPARE(editor->messages->count(), 1);
}

void TestUnsaved::closeWithoutEditsCloses_data()
{
    QTest::addColumn<bool>("warnings");
    QTest::newRow("warnings on") << true;
    QTest::newRow("warnings off") << false;
}

void TestUnsaved::closeWithoutEditsCloses()
{
    QFETCH(bool, warnings);
    start();
    if (!warnings)
        editor->window->unsavedWarningsAction->trigger();
    // Byte-for-byte, so even a rewrite with the same content is ruled out.
    const QByteArray before = fileBytes(home->libraryPath());
    DialogAnswers answers;
    // With no edits, close() succeeds at once in both rows, with no question asked.
    QVERIFY(editor->window->close());
    QVERIFY(!editor->window->isVisible());
    QCOMPARE(answers.seen, QStringList());
    QCOMPARE(fileBytes(home->libraryPath()), before);
    QCOMPARE(editor->messages->count(), 0);
}

// Cancel and Escape keep the window, the edits and the mark; closing again asks again, also
// with the switch warnings off.
void TestUnsaved::closeRefused_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("warnings");
    QTest::newRow("Cancel") << false << true;
    QTest::newRow("Escape") << true << true;
    QTest::newRow("Cancel, warnings off") << false << false;
}

void TestUnsaved::closeRefused()
{
    QFETCH(bool, escape);
    QFETCH(bool, warnings);
    start();
    if (!warnings)
        editor->window->unsavedWarningsAction->trigger();
    editCurve();
    // Taken after the edit, so the comparison shows that the refused closes wrote nothing.
    const QByteArray before = fileBytes(home->libraryPath());
    DialogAnswers answers;
    answers.then(escape ? DialogAnswers::escape() : DialogAnswers::click("Cancel"))
        .then(DialogAnswers::click("Cancel"));
    // close() returns false when the question is refused, and the window stays up.
    QVERIFY(!editor->window->close());
    QVERIFY(editor->window->isVisible());
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(editor->presets()->editBuffer.value(curveKey).toString(), QString("Sine"));
    // A second refused close, answered by the second queued Cancel, shows that refusing once does
    // not silence the next question.
    QVERIFY(!editor->window->close());
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(fileBytes(home->libraryPath()), before);
    QCOMPARE(editor->messages->count(), 0);
    QCOMPARE(editor->listTexts().at(0), QString("[ Preset 0* ]"));
}

void TestUnsaved::closeDontSave()
{
    start();
    editCurve();
    const QByteArray before = fileBytes(home->libraryPath());
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Don't Save"));
    QVERIFY(editor->window->close());
    QVERIFY(!editor->window->isVisible());
    QCOMPARE(fileBytes(home->libraryPath()), before);
    QCOMPARE(editor->messages->count(), 0);
    QCOMPARE(answers.unexpected, 0);
}

// Save writes the edited preset; the send-after-save prompt comes before the window closes
// while a device is linked, unless the user asked never to see it.
void TestUnsaved::closeSave_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QVariant>("hideSendPresets");
    QTest::addColumn<bool>("prompt");
    QTest::newRow("linked, setting missing") << true << QVariant() << true;
    QTest::newRow("linked, 0") << true << QVariant(0) << true;
    QTest::newRow("linked, 1") << true << QVariant(1) << false;
    QTest::newRow("not linked, 0") << false << QVariant(0) << false;
}

void TestUnsaved::closeSave()
{
    QFETCH(bool, linked);
    QFETCH(QVariant, hideSendPresets);
    QFETCH(bool, prompt);
    start();
    // An invalid value leaves the setting unwritten, which gives the row where it is missing.
    if (hideSendPresets.isValid())
        QSettings().setValue("hideSendPresets", hideSendPresets);
    editor->window->deviceLinked = linked;
    editCurve();
    // Recorded when the send prompt appears, to show the prompt comes while the window is still
    // visible.
    bool openWhilePrompted = false;
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Save"));
    if (prompt)
        answers.then(DialogAnswers::click("Don't Send", [&](QWidget *) {
            openWhilePrompted = editor->window->isVisible();
        }));
    QVERIFY(editor->window->close());
    QVERIFY(!editor->window->isVisible());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), prompt ? 2 : 1);
    if (prompt) {
        QCOMPARE(answers.seen.at(1), QString("Preset \"Preset 0\" saved. Send to Keyboard?"));
        QVERIFY(openWhilePrompted);
    }
    QCOMPARE(libraryOnDisk(*home).value("Preset_000").toMap().value(curveKey).toString(), QString("Sine"));
    // Still three presets: saving on close rewrites preset 0 and adds none.
    QCOMPARE(libraryOnDisk(*home).size(), 3);
    QVERIFY(!editor->presets()->dirty);
    // Saving on close sends no preset message.
    QCOMPARE(editor->messages->count(), 0);
}

// Edits that belong to no library preset are offered as a new preset; leaving the name empty
// keeps the window and the edits.
void TestUnsaved::closeWithoutSelectedPreset_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("presetsOnDisk");
    // The name dialog follows only Save; an empty name stands for cancelling it, which keeps the
    // window and writes nothing.
    QTest::newRow("Save as Kept") << "Save" << "Kept" << true << 1;
    QTest::newRow("Save, name cancelled") << "Save" << "" << false << 0;
    QTest::newRow("Don't Save") << "Don't Save" << "" << true << 0;
    QTest::newRow("Cancel") << "Cancel" << "" << false << 0;
}

void TestUnsaved::closeWithoutSelectedPreset()
{
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(bool, closes);
    QFETCH(int, presetsOnDisk);
    // The one preset, edited and then deleted: its edits belong to no library preset.
    start(QStringList{"Only"});
    editCurve();
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Delete"));
    editor->widget<QPushButton>("deletePreset")->click();
    QVERIFY(waitAnswered(answers));
    QCOMPARE(editor->presets()->selectedPresetIndex, -1);
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(libraryOnDisk(*home).size(), 0);

    // Queued after the Delete answer, so seen holds the delete question at 0 and the close
    // question at 1.
    answers.then(DialogAnswers::click(answer));
    if (answer == "Save")
        answers.then(DialogAnswers::name(name));
    QCOMPARE(editor->window->close(), closes);
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.at(1), QString("Save Changes as a New Preset?"));
    QCOMPARE(editor->window->isVisible(), !closes);
    const QVariantMap disk = libraryOnDisk(*home);
    QCOMPARE(disk.size(), presetsOnDisk);
    if (presetsOnDisk) {
        QCOMPARE(disk.value("Preset_000").toMap().value("Preset_Name").toString(), name);
        QCOMPARE(disk.value("Preset_000").toMap().value(curveKey).toString(), QString("Sine"));
    }
    if (!closes) {
        QVERIFY(editor->presets()->dirty);
        QCOMPARE(editor->presets()->editBuffer.value(curveKey).toString(), QString("Sine"));
        // When the window stays, the manager must not be left in its loading state.
        QVERIFY(!editor->presets()->JSONLoading);
    }
    // Nothing was written under a key of no preset.
    QVERIFY(!editor->presets()->jsonMasterMapEDITABLE.contains(PresetManager::libraryKey(-1)));
}

// Return, Enter and Space on the unsaved-changes question keep the edits (Save holds the focus);
// Escape cancels. Whatever the question is asked for: a switch, closing the window, or closing
// with edits of no library preset.
void TestUnsaved::keysOnTheQuestion_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Enter comes with the keypad modifier, as a keypad Enter key sends it.
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                {"Space", Qt::Key_Space, Qt::NoModifier},
                {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    // Three situations times four keys give twelve rows, named like "switch, Return".
    for (const char *situation : {"switch", "close", "close, no library preset"}) {
        for (const auto &k : keys)
            QTest::addRow("%s, %s", situation, k.name) << QString(situation) << int(k.key) << int(k.modifiers);
    }
}

void TestUnsaved::keysOnTheQuestion()
{
    QFETCH(QString, situation);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Every key but Escape takes the focused Save button.
    const bool keeps = key != Qt::Key_Escape;
    const bool noPreset = situation == "close, no library preset";
    start(noPreset ? QStringList{"Only"} : EditorHome::numberedNames(3));
    // A fresh home has the warnings on, which is why the question is asked at all.
    QVERIFY(QSettings().value("unsavedWarningsEnabled").toBool());
    editCurve();
    DialogAnswers answers;
    if (noPreset) {
        // The one preset, edited and then deleted: its edits belong to no library preset.
        answers.then(DialogAnswers::click("Delete"));
        editor->widget<QPushButton>("deletePreset")->click();
        QVERIFY(waitAnswered(answers));
        QCOMPARE(editor->presets()->selectedPresetIndex, -1);
        // Cleared so that seen.value(0) below is the key's question, not the delete question.
        answers.seen.clear();
    }
    const QByteArray before = fileBytes(home->libraryPath());

    KeyOnQuestion met;
    answers.then(pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers), &met));
    // The name is queued only when the key saves edits that have no library preset.
    if (noPreset && keeps)
        answers.then(DialogAnswers::name("Kept"));
    if (situation == "switch") {
        doubleClick(1);
    } else {
        // A key that keeps the edits saves and then closes, so close() returns true; Escape
        // refuses the close.
        QCOMPARE(editor->window->close(), keeps);
    }
    // Stored rather than verified, so the state checks below run and report first; it is verified
    // further down.
    const bool answered = waitAnswered(answers);

    PresetManager *presets = editor->presets();
    const QVariantMap disk = libraryOnDisk(*home);
    if (keeps) {
        QVERIFY(!presets->dirty);
        if (noPreset) {
            QCOMPARE(disk.size(), 1);
            QCOMPARE(disk.value("Preset_000").toMap().value("Preset_Name").toString(), QString("Kept"));
            QCOMPARE(disk.value("Preset_000").toMap().value(curveKey).toString(), QString("Sine"));
        } else {
            // No preset is added: the save rewrites preset 0 in place.
            QCOMPARE(disk.size(), 3);
            QCOMPARE(disk.value("Preset_000").toMap().value(curveKey).toString(), QString("Sine"));
            QCOMPARE(editor->workingCopy(0).value(curveKey).toString(), QString("Sine"));
        }
        if (situation == "switch") {
            QCOMPARE(presets->selectedPresetIndex, 1);
            QCOMPARE(presets->editBuffer.value("Preset_Name").toString(), QString("Preset 1"));
        }
        // A switch keeps the window; a saved close closes it.
        QCOMPARE(editor->window->isVisible(), situation == "switch");
    } else {
        // Nothing saved, nothing thrown away, nothing switched or closed.
        QVERIFY(presets->dirty);
        QCOMPARE(presets->editBuffer.value(curveKey).toString(), QString("Sine"));
        QCOMPARE(fileBytes(home->libraryPath()), before);
        QVERIFY(editor->window->isVisible());
        // Escape leaves the selection where it was: preset 0, or none when the only preset was
        // deleted.
        QCOMPARE(presets->selectedPresetIndex, noPreset ? -1 : 0);
        if (!noPreset) {
            QCOMPARE(editor->workingCopy(0).value(curveKey).toString(), QString("Sine"));
            QCOMPARE(editor->listTexts().at(0), QString("[ Preset 0* ]"));
        }
    }
    QVERIFY(answered);
    QCOMPARE(answers.unexpected, 0);
    // value(0) gives an empty string when nothing was seen, so a missing question fails as a
    // comparison instead of an out-of-range access.
    QCOMPARE(answers.seen.value(0), noPreset ? QString("Save Changes as a New Preset?")
                                             : QString("Save Changes to [ Preset 0* ]?"));
    QVERIFY(!met.stayedOpen);
    QCOMPARE(met.buttons, QStringList({"Don't Save", "Cancel", "Save"}));
    QCOMPARE(met.focused, QString("Save"));
}

void TestUnsaved::deleteNoCurrentRow()
{
    start();
    // With no current row, the delete asks nothing and says only that no preset is selected.
    editor->list()->setCurrentRow(-1);
    bool inspected = false;
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Cancel", [&](QWidget *dialog) {
        inspected = true;
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        // The one Cancel button is a fixed 120 from the left, and the label keeps its size hint at
        // 35, 20.
        QCOMPARE(buttons.at(0)->geometry(), QRect(120, 60, 70, 28));
        auto *label = dialog->findChild<QLabel *>();
        QCOMPARE(label->pos(), QPoint(35, 20));
        QCOMPARE(label->size(), label->sizeHint());
    }));
    editor->window->slotDeletePresetQuery();
    // Checked straight after the call, without waitAnswered.
    QVERIFY(inspected);
    QCOMPARE(answers.seen, QStringList{"No Preset Selected"});
    QCOMPARE(editor->list()->count(), 3);
    QCOMPARE(libraryOnDisk(*home).size(), 3);
}

// The row the user highlighted is named and removed, not the preset being edited; the edited
// preset stays selected and the device slots go on naming the presets they named.
void TestUnsaved::deleteNamesAndRemovesTheCurrentRow()
{
    start(EditorHome::numberedNames(4));
    // Device slot 0 names preset 3 and slot 1 names preset 1, the preset about to be deleted.
    QSettings().setValue("boardPreset0", 3);
    QSettings().setValue("boardPreset1", 1);
    // Preset 2 is being edited while row 1 is highlighted, so the two differ.
    editor->presets()->slotLoadLibraryPresetIntoEditBuffer(editor->list()->item(2));
    QCOMPARE(editor->presets()->selectedPresetIndex, 2);
    editor->list()->setCurrentRow(1);
    editor->messages->clear();

    DialogAnswers answers;
    answers.then(DialogAnswers::click("Delete"));
    editor->widget<QPushButton>("deletePreset")->click();
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.seen, QStringList{"Are you sure you want to delete the preset:\n\"Preset 1\"?"});

    const QVariantMap disk = libraryOnDisk(*home);
    // Deleting preset 1 leaves three presets, and those after it move down a key: Preset 2 is now
    // stored as Preset_001.
    QCOMPARE(disk.size(), 3);
    QCOMPARE(disk.value("Preset_001").toMap().value("Preset_Name").toString(), QString("Preset 2"));
    QCOMPARE(editor->listTexts(), QStringList({"Preset 0", "[ Preset 2 ]", "Preset 3"}));
    // The edited preset moved from index 2 to 1 and stays selected.
    QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    QCOMPARE(editor->presets()->editBuffer.value("Preset_Name").toString(), QString("Preset 2"));
    // Slot 0 followed its preset down from 3 to 2; slot 1 named the deleted preset and now holds
    // -1.
    QCOMPARE(QSettings().value("boardPreset0").toInt(), 2);
    QCOMPARE(QSettings().value("boardPreset1").toInt(), -1);
}

void TestUnsaved::deleteNamelessPreset()
{
    home = std::make_unique<EditorHome>();
    // Preset 1 has no name in the file.
    home->writeLibrary(QJsonObject{{"Preset_000", QJsonObject{{"Preset_Name", "Kept"}}},
                                   {"Preset_001", QJsonObject{{"Keyboard_Velocity_Max", 90}}}});
    editor = std::make_unique<EditorWindow>();
    // The name is also removed from the in-memory copy, so the delete question has no name to
    // show.
    editor->presets()->jsonMasterMapEDITABLE.insert(
        "Preset_001", [&] {
            QVariantMap preset = editor->workingCopy(1);
            preset.remove("Preset_Name");
            return preset;
        }());
    // Without start the window is never shown; only the delete question is checked.
    editor->list()->setCurrentRow(1);
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Cancel"));
    editor->window->slotDeletePresetQuery();
    // The question shows empty quotes for the nameless preset.
    QCOMPARE(answers.seen, QStringList{"Are you sure you want to delete the preset:\n\"\"?"});
    // Cancel keeps both presets.
    QCOMPARE(editor->list()->count(), 2);
}

VELKORA_TEST_MAIN(TestUnsaved)
#include "tst_unsaved.moc"
