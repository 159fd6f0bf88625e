// Unsaved edits never linger unmarked: after New Preset, an import or the deletion of another
// preset, the list's "*" stands on exactly the presets that hold edits, a double-click shows
// what is saved and Save writes the edits where they belong. Driven through the real main
// window as a user does it, with the library file read back after each step.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QPushButton>
#include <QSpinBox>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString maxKey = QStringLiteral("Keyboard_Velocity_Max");

QAction *actionNamed(QWidget *window, const QString &objectName, const QString &text = QString())
{
    for (QAction *action : window->findChildren<QAction *>()) {
        if ((!objectName.isEmpty() && action->objectName() == objectName)
            || (!text.isEmpty() && action->text() == text))
            return action;
    }
    return nullptr;
}

// Files the process writes may not grow past `bytes` while it lives: a write beyond fails, as on
// a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit before{};
    void (*previousHandler)(int) = nullptr;
};

int storedMax(const QVariantMap &library, int index)
{
    return library.value(PresetManager::libraryKey(index)).toMap().value(maxKey).toInt();
}

} // namespace

class TestUnsavedMarks : public EditorTestCase
{
    Q_OBJECT

private:
    void start(const QStringList &names, int selected = -1)
    {
        startEditor(names, selected);
        editor->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
        editor->presets()->syncFlag = true;
    }
    QSpinBox *velocityMax() const { return editor->widget<QSpinBox>(maxKey); }
    // Velocity Max typed and ended with Return: the edit of the selected preset.
    void typeVelocityMax(int value)
    {
        QSpinBox *box = velocityMax();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(editor->presets()->dirty);
        editor->messages->clear();
    }
    void click(int row)
    {
        QListWidget *list = editor->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }
    void doubleClick(int row)
    {
        QListWidget *list = editor->list();
        click(row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list->visualItemRect(list->item(row)).center());
    }
    static bool waitAnswered(const DialogAnswers &answers)
    {
        return QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000);
    }
    // The only preset, "Only", edited and then deleted: its edits belong to no library preset.
    void editOnlyPresetThenDeleteIt(DialogAnswers &answers)
    {
        start({"Only"});
        typeVelocityMax(100);
        answers.then(DialogAnswers::click("Delete"));
        QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
        QVERIFY(waitAnswered(answers));
        QCOMPARE(editor->presets()->selectedPresetIndex, -1);
        QVERIFY(editor->presets()->dirty);
    }

private slots:
    void cleanup() { stopEditor(); }

    void newPresetLeavesTheEditedPresetAsSaved_data();
    void newPresetLeavesTheEditedPresetAsSaved();
    void importOverUnsavedEdits_data();
    void importOverUnsavedEdits();
    void importWithoutSelectedPreset_data();
    void importWithoutSelectedPreset();
    void saveOrRevertWithoutSelectedPreset_data();
    void saveOrRevertWithoutSelectedPreset();
    void deletingAnotherPresetKeepsTheMark_data();
    void deletingAnotherPresetKeepsTheMark();
};

void TestUnsavedMarks::newPresetLeavesTheEditedPresetAsSaved_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("New Preset button") << false;
    QTest::newRow("File menu") << true;
}

// The edits go to the new preset; the preset they were made on is as saved, unmarked, shows
// its saved values and a plain Save keeps them.
void TestUnsavedMarks::newPresetLeavesTheEditedPresetAsSaved()
{
    QFETCH(bool, fromMenu);
    start({"Alpha", "Beta"});
    typeVelocityMax(100);
    QCOMPARE(editor->listTexts(), (QStringList{"[ Alpha* ]", "Beta"}));

    DialogAnswers answers;
    answers.then(DialogAnswers::name("Alpha Sine"));
    if (fromMenu)
        actionNamed(editor->window.get(), QString(), "New Preset...")->trigger();
    else
        QTest::mouseClick(editor->widget<QPushButton>("newPreset"), Qt::LeftButton);
    QVERIFY(waitAnswered(answers));
    const QVariantMap disk = libraryOnDisk(*home);
    QCOMPARE(disk.size(), 3);
    QCOMPARE(disk.value("Preset_002").toMap().value("Preset_Name").toString(), QString("Alpha Sine"));
    QCOMPARE(storedMax(disk, 2), 100);
    QCOMPARE(storedMax(disk, 0), 127);
    QCOMPARE(editor->listTexts(), (QStringList{"Alpha", "Beta", "[ Alpha Sine ]"}));

    doubleClick(0);
    QCOMPARE(velocityMax()->value(), 127);
    QCOMPARE(editor->listTexts(), (QStringList{"[ Alpha ]", "Beta", "Alpha Sine"}));
    QTest::mouseClick(editor->widget<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(storedMax(libraryOnDisk(*home), 0), 127);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.unexpected, 0);
}

void TestUnsavedMarks::importOverUnsavedEdits_data()
{
    QTest::addColumn<bool>("factory");
    QTest::addColumn<bool>("warnings");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("importFails");
    for (const bool factory : {true, false}) {
        const char *source = factory ? "factory" : "file";
        for (const char *answer : {"Save", "Don't Save", "Cancel"})
            QTest::addRow("%s, %s", source, answer) << factory << true << QString(answer) << false;
        // As a switch does without warnings: the edits are dropped.
        QTest::addRow("%s, warnings off", source) << factory << false << QString() << false;
    }
    // The edits are saved, then the library has no room for the imported preset.
    QTest::newRow("factory, Save, the import not written") << true << true << QString("Save") << true;
}

void TestUnsavedMarks::importOverUnsavedEdits()
{
    QFETCH(bool, factory);
    QFETCH(bool, warnings);
    QFETCH(QString, answer);
    QFETCH(bool, importFails);
    start({"Alpha", "Beta"});
    if (!warnings)
        editor->window->unsavedWarningsAction->trigger();
    const QString file = home->path() + "/Imported.velkorapreset";
    {
        QFile preset(file);
        QVERIFY(preset.open(QIODevice::WriteOnly));
        preset.write(QJsonDocument(QJsonObject{{"Preset_Name", "Imported"}, {maxKey, 90}}).toJson());
    }
    typeVelocityMax(100);

    DialogAnswers answers;
    if (!factory)
        answers.then(DialogAnswers::chooseFile(file));
    if (warnings)
        answers.then(DialogAnswers::click(answer));
    if (importFails) {
        answers.then(DialogAnswers::click("OK"));
        // Room for Alpha's edit, not for another preset.
        const FileSizeLimit limit(QFileInfo(home->libraryPath()).size() + 1000);
        actionNamed(editor->window.get(), "Basic 2.0")->trigger();
        QVERIFY(waitAnswered(answers));
    } else {
        actionNamed(editor->window.get(), factory ? "Basic 2.0" : "importPreset")->trigger();
        QVERIFY(waitAnswered(answers));
    }
    QCOMPARE(answers.unexpected, 0);
    if (importFails) {
        // Alpha's edits are saved and shown so; nothing was imported.
        QVERIFY2(answers.seen.last().contains("could not be saved"), qPrintable(answers.seen.last()));
        const QVariantMap disk = libraryOnDisk(*home);
        QCOMPARE(disk.size(), 2);
        QCOMPARE(storedMax(disk, 0), 100);
        QCOMPARE(editor->listTexts(), (QStringList{"[ Alpha ]", "Beta"}));
        QVERIFY(!editor->presets()->dirty);
        QCOMPARE(editor->messages->count(), 0);
        return;
    }
    if (warnings)
        QCOMPARE(answers.seen.last(), QString("Save Changes to [ Alpha* ]?"));

    const bool imported = answer != "Cancel";
    const int alphaSaved = answer == "Save" ? 100 : 127;
    const QVariantMap disk = libraryOnDisk(*home);
    QCOMPARE(disk.size(), imported ? 3 : 2);
    QCOMPARE(storedMax(disk, 0), alphaSaved);
    if (!imported) {
        QCOMPARE(editor->listTexts(), (QStringList{"[ Alpha* ]", "Beta"}));
        QVERIFY(editor->presets()->dirty);
        QCOMPARE(velocityMax()->value(), 100);
        QCOMPARE(editor->workingCopy(0).value(maxKey).toInt(), 100);
        QCOMPARE(editor->messages->count(), 0);
        return;
    }
    const QString name = factory ? "Basic 2.0" : "Imported";
    QCOMPARE(editor->listTexts(), (QStringList{"Alpha", "Beta", "[ " + name + " ]"}));
    // The imported preset went out once; what Alpha held was neither sent nor kept unmarked.
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value(maxKey).toInt(), factory ? 127 : 90);
    // Alpha holds no edit any more: nothing to ask about.
    const int asked = answers.seen.size();
    doubleClick(0);
    QCOMPARE(answers.seen.size(), asked);
    QCOMPARE(velocityMax()->value(), alphaSaved);
    QCOMPARE(editor->listTexts(), (QStringList{"[ Alpha ]", "Beta", name}));
}

void TestUnsavedMarks::importWithoutSelectedPreset_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("onDisk");
    QTest::newRow("Save as Kept") << "Save" << "Kept" << QStringList{"Kept", "Basic 2.0"};
    QTest::newRow("Save, name cancelled") << "Save" << "" << QStringList{};
    QTest::newRow("Don't Save") << "Don't Save" << "" << QStringList{"Basic 2.0"};
    QTest::newRow("Cancel") << "Cancel" << "" << QStringList{};
}

// The only preset, edited and then deleted: its edits belong to no library preset, and an
// import offers to keep them as a new one first.
void TestUnsavedMarks::importWithoutSelectedPreset()
{
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(QStringList, onDisk);
    DialogAnswers answers;
    editOnlyPresetThenDeleteIt(answers);
    if (QTest::currentTestFailed())
        return;

    answers.then(DialogAnswers::click(answer));
    if (answer == "Save")
        answers.then(DialogAnswers::name(name));
    actionNamed(editor->window.get(), "Basic 2.0")->trigger();
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.at(1), QString("Save Changes as a New Preset?"));
    const QVariantMap disk = libraryOnDisk(*home);
    QStringList names;
    for (int i = 0; i < disk.size(); ++i)
        names << disk.value(PresetManager::libraryKey(i)).toMap().value("Preset_Name").toString();
    QCOMPARE(names, onDisk);
    if (onDisk.isEmpty()) {
        QVERIFY(editor->presets()->dirty);
        QCOMPARE(velocityMax()->value(), 100);
    } else {
        QCOMPARE(editor->listTexts().last(), "[ Basic 2.0 ]");
        QCOMPARE(editor->messages->count(), 1);
    }
    if (name == "Kept")
        QCOMPARE(storedMax(disk, 0), 100);
}

void TestUnsavedMarks::saveOrRevertWithoutSelectedPreset_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("name");
    for (const char *step : {"saveButton", "Ctrl+S"}) {
        QTest::addRow("%s, named Kept", step) << QString(step) << "Kept";
        QTest::addRow("%s, name cancelled", step) << QString(step) << "";
    }
    QTest::newRow("revertButton") << "revertButton" << "";
    QTest::newRow("Ctrl+R") << "Ctrl+R" << "";
}

// The only preset, edited and then deleted: Save keeps its edits as a new preset, named as New
// Preset names one; Revert has no saved copy to go back to and is disabled. Until saved or
// discarded by an answer, the edits stay marked.
void TestUnsavedMarks::saveOrRevertWithoutSelectedPreset()
{
    QFETCH(QString, step);
    QFETCH(QString, name);
    DialogAnswers answers;
    editOnlyPresetThenDeleteIt(answers);
    if (QTest::currentTestFailed())
        return;

    const bool saves = step == "saveButton" || step == "Ctrl+S";
    if (saves) {
        answers.then(DialogAnswers::name(name));
    } else {
        QVERIFY(!editor->widget<QPushButton>("revertButton")->isEnabled());
        QVERIFY(!editor->menuEntry("File", "Revert Preset")->isEnabled());
    }
    // Back to the window once the question has gone, as the user's click brings it back.
    editor->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor->window.get()));
    if (step.startsWith("Ctrl+"))
        QTest::keyClick(editor->window.get(), step == "Ctrl+S" ? Qt::Key_S : Qt::Key_R, Qt::ControlModifier);
    else
        QTest::mouseClick(editor->widget<QPushButton>(step), Qt::LeftButton);
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.unexpected, 0);

    const QVariantMap disk = libraryOnDisk(*home);
    if (!name.isEmpty()) {
        QCOMPARE(disk.size(), 1);
        QCOMPARE(disk.value("Preset_000").toMap().value("Preset_Name").toString(), name);
        QCOMPARE(storedMax(disk, 0), 100);
        QCOMPARE(editor->listTexts(), QStringList{"[ " + name + " ]"});
        QVERIFY(!editor->presets()->dirty);
        QVERIFY(editor->menuEntry("File", "Revert Preset")->isEnabled());
        return;
    }
    QCOMPARE(disk.size(), 0);
    QVERIFY(editor->presets()->dirty);
    QCOMPARE(velocityMax()->value(), 100);
    QCOMPARE(editor->presets()->editBuffer.value(maxKey).toInt(), 100);
    // Closing still asks for them.
    answers.then(DialogAnswers::click("Cancel"));
    QVERIFY(!editor->window->close());
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.seen.last(), QString("Save Changes as a New Preset?"));
    QCOMPARE(answers.unexpected, 0);
}

void TestUnsavedMarks::deletingAnotherPresetKeepsTheMark_data()
{
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("a preset before it") << 1 << 0 << QStringList{"[ Beta* ]", "Gamma"};
    QTest::newRow("a preset after it") << 0 << 2 << QStringList{"[ Alpha* ]", "Beta"};
}

// The edited preset keeps its mark at its new row, and Save writes the edits into it there.
void TestUnsavedMarks::deletingAnotherPresetKeepsTheMark()
{
    QFETCH(int, edited);
    QFETCH(int, deleted);
    QFETCH(QStringList, texts);
    start({"Alpha", "Beta", "Gamma"}, edited);
    typeVelocityMax(100);

    DialogAnswers answers;
    answers.then(DialogAnswers::click("Delete"));
    click(deleted);
    QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
    QVERIFY(waitAnswered(answers));
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(libraryOnDisk(*home).size(), 2);
    QCOMPARE(editor->listTexts(), texts);

    const int row = edited > deleted ? edited - 1 : edited;
    QTest::mouseClick(editor->widget<QPushButton>("saveButton"), Qt::LeftButton);
    const QVariantMap disk = libraryOnDisk(*home);
    QCOMPARE(storedMax(disk, row), 100);
    QCOMPARE(storedMax(disk, 1 - row), 127);
    QCOMPARE(editor->listTexts().at(row), QString(texts.at(row)).remove('*'));
}

VELKORA_TEST_MAIN(TestUnsavedMarks)
#include "tst_unsavedmarks.moc"
