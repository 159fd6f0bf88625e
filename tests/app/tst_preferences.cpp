// Preferences outlive the window: the tab shown last, the Help menu's two switches and the
// folder of the preset files carried from one main window to the next; the LED refresh style chosen from the menu is an edit.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

namespace {

// Answers a preset-file dialog: notes the folder it opened on, then takes the file, or cancels.
DialogAnswers::Answer fileDialog(QString *openedOn, const QString &file = QString())
{
    return [openedOn, file](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            *openedOn = QStringLiteral("not a file dialog: ") + DialogAnswers::labelTexts(modal).join('|');
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        *openedOn = dialog->directory().absolutePath();
        if (!file.isEmpty())
            dialog->selectFile(file);
        QTimer::singleShot(0, dialog, [dialog, file] {
            file.isEmpty() ? dialog->reject() : static_cast<QDialog *>(dialog)->accept();
        });
    };
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorHome> home;

private slots:
    void init()
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(QJsonObject{{"Preset_000", QJsonObject{{"Preset_Name", "A"}}},
                                       {"Preset_001", QJsonObject{{"Preset_Name", "B"},
                                                                  {"Globals_LED_Refresh_Style", "Control Only"}}}});
    }
    void cleanup() { home.reset(); }

    void tabRestored_data();
    void tabRestored();
    void switchesNameTheirNextAction();
    void ledEntryFollowsThePreset();
    void ledWithoutSelectedPreset();
    void lastFolderRestored_data();
    void lastFolderRestored();
    void ledInEmptyLibrary();
};

void TestPreferences::tabRestored_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("shown");
    QTest::newRow("CV") << 2 << 2;
    QTest::newRow("Settings") << 4 << 4;
    QTest::newRow("Keyboard") << 0 << 0;
}

void TestPreferences::tabRestored()
{
    QFETCH(int, chosen);
    QFETCH(int, shown);
    {
        EditorWindow first;
        QCOMPARE(first.ui()->tabWidget->currentIndex(), 0);
        first.ui()->tabWidget->setCurrentIndex(3);
        first.ui()->tabWidget->setCurrentIndex(chosen);
        QCOMPARE(QSettings().value("tabIndex").toInt(), chosen);
    }
    EditorWindow second;
    QCOMPARE(second.ui()->tabWidget->currentIndex(), shown);
    // Restoring the tab writes nothing back.
    QCOMPARE(QSettings().value("tabIndex").toInt(), chosen);
}

void TestPreferences::switchesNameTheirNextAction()
{
    {
        EditorWindow first;
        QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), true);
        QCOMPARE(QSettings().value("unsavedWarningsEnabled").toBool(), true);
        QCOMPARE(first->toolTipsAction->text(), QString("Hide Tool Tips"));
        QCOMPARE(first->unsavedWarningsAction->text(), QString("Disable Unsaved Change Warnings"));
        first->toolTipsAction->trigger();
        first->unsavedWarningsAction->trigger();
        QCOMPARE(first->toolTipsAction->text(), QString("Show Tool Tips"));
        QCOMPARE(first->unsavedWarningsAction->text(), QString("Enable Unsaved Change Warnings"));
        QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), false);
        QCOMPARE(QSettings().value("unsavedWarningsEnabled").toBool(), false);
    }
    {
        EditorWindow second;
        QCOMPARE(second->toolTipsAction->text(), QString("Show Tool Tips"));
        QCOMPARE(second->unsavedWarningsAction->text(), QString("Enable Unsaved Change Warnings"));
        second->unsavedWarningsAction->trigger();
        QCOMPARE(second->unsavedWarningsAction->text(), QString("Disable Unsaved Change Warnings"));
        QCOMPARE(QSettings().value("unsavedWarningsEnabled").toBool(), true);
    }
    EditorWindow third;
    QCOMPARE(third->toolTipsAction->text(), QString("Show Tool Tips"));
    QCOMPARE(third->unsavedWarningsAction->text(), QString("Disable Unsaved Change Warnings"));
}

void TestPreferences::ledEntryFollowsThePreset()
{
    EditorWindow e;
    QVERIFY(e->ledNormalAction->isChecked());
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(1));
    QVERIFY(e->ledControlOnlyAction->isChecked());
    QVERIFY(!e->ledNormalAction->isChecked());
}

// With no library preset selected the choice goes into the edit buffer only.
void TestPreferences::ledWithoutSelectedPreset()
{
    EditorWindow e;
    const QVariantMap library = e.presets()->jsonMasterMapEDITABLE;
    const QStringList list = e.listTexts();
    e.presets()->selectedPresetIndex = -1;
    e->ledAllOffAction->trigger();
    QCOMPARE(e.presets()->editBuffer.value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QCOMPARE(e.presets()->jsonMasterMapEDITABLE, library);
    QCOMPARE(e.listTexts(), list);
    QVERIFY(e->ledAllOffAction->isChecked());
}

void TestPreferences::lastFolderRestored_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("import") << "Import Preset";
    QTest::newRow("export") << "Export Preset";
    // Earlier versions kept the last file itself.
    QTest::newRow("a file stored before") << QString();
}

// Import and export remember their folder across a restart, until the folder is gone.
void TestPreferences::lastFolderRestored()
{
    QFETCH(QString, entry);
    const QString folder = home->path() + "/sets/live";
    QVERIFY(QDir().mkpath(folder));
    const QString lead = folder + "/Lead.velkorapreset";
    {
        QFile file(lead);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"Preset_Name": "Lead"})");
    }
    const QString exported = folder + "/Out.velkorapreset";
    if (entry.isEmpty()) {
        QSettings().setValue("default_dir", lead);
    } else {
        EditorWindow first;
        QString openedOn;
        DialogAnswers answers;
        answers.then(fileDialog(&openedOn, entry == "Import Preset" ? lead : exported));
        QAction *action = first.menuEntry("File", entry);
        QVERIFY(action);
        action->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.unexpected, 0);
        if (entry == "Import Preset")
            QCOMPARE(first.listTexts().last(), QString("[ Lead ]"));
        else
            QVERIFY(QFile::exists(exported));
    }

    const auto dialogsOpenOn = [](const QString &expected) {
        EditorWindow editor;
        for (const QString &entry : {QStringLiteral("Import Preset"), QStringLiteral("Export Preset")}) {
            QString openedOn;
            DialogAnswers answers;
            answers.then(fileDialog(&openedOn));
            editor.menuEntry("File", entry)->trigger();
            QVERIFY(answers.allAnswered());
            QCOMPARE(openedOn, expected);
        }
    };
    dialogsOpenOn(folder);
    QCOMPARE(QSettings().value("default_dir").toString(), folder + "/");
    if (QTest::currentTestFailed())
        return;

    // The folder is deleted, its parent stays: the dialogs start on the Desktop again.
    QVERIFY(QDir(folder).removeRecursively());
    dialogsOpenOn(QDir(PresetManager::defaultPresetDirectory()).absolutePath());
}

// With every preset deleted the choice goes into the edit buffer alone: the list, the Save and
// Revert buttons and the device are left as they were.
void TestPreferences::ledInEmptyLibrary()
{
    EditorWindow e;
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    e.presets()->syncFlag = true;
    while (e.list()->count() > 0) {
        DialogAnswers answers;
        answers.then(DialogAnswers::click("Delete"));
        e.widget<QPushButton>("deletePreset")->click();
        QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    }
    QCOMPARE(e.presets()->selectedPresetIndex, -1);
    e.messages->clear();
    auto *save = e.widget<QPushButton>("saveButton");
    auto *revert = e.widget<QPushButton>("revertButton");
    const bool saveBefore = save->isEnabled();
    const bool revertBefore = revert->isEnabled();
    const bool dirtyBefore = e.presets()->dirty;

    e->ledAllOffAction->trigger();
    QCOMPARE(e.presets()->editBuffer.value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QVERIFY(e->ledAllOffAction->isChecked());
    QCOMPARE(e.messages->count(), 0);
    QCOMPARE(save->isEnabled(), saveBefore);
    QCOMPARE(revert->isEnabled(), revertBefore);
    QCOMPARE(e.presets()->dirty, dirtyBefore);
    QCOMPARE(e.listTexts(), QStringList());
    QVERIFY(e.presets()->jsonMasterMapEDITABLE.isEmpty());
}

VELKORA_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
