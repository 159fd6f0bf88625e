// Preferences outlive the window: the tab shown last, the Help menu's two switches and the
// folder of the preset files carried from one main window to the next; the LED refresh style chosen from the menu is an edit.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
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

// The preset-name dialog: the name typed into its field, then Return.
DialogAnswers::Answer typeName(const QString &name)
{
    return [name](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog, name] {
            auto *edit = dialog->findChild<QLineEdit *>();
            if (!edit) {
                dialog->close();
                return;
            }
            edit->setFocus();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    };
}

// A save dialog taken as it opens: the name its field shows noted, then its Save button clicked.
DialogAnswers::Answer saveAsSuggested(QString *shown)
{
    return [shown](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        auto *field = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        auto *buttons = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!field || !save) {
            *shown = QStringLiteral("not a save dialog: ") + DialogAnswers::labelTexts(modal).join('|');
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return;
        }
        *shown = field->text();
        QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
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
    void exportUnderTheNameShown_data();
    void exportUnderTheNameShown();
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

// A name with double quotes, exported on the file name the save dialog suggests: the one file
// written is the one the field showed, it holds the preset's own name, and a file whose name
// stands between the quotes is none of its business.
void TestPreferences::exportUnderTheNameShown_data()
{
    QTest::addColumn<QString>("presetName");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("unrelated");
    QTest::newRow("Lead \"Fat\"") << "Lead \"Fat\"" << "Lead 'Fat'.velkorapreset" << "Fat.velkorapreset";
    QTest::newRow("12\" Vinyl Bass") << "12\" Vinyl Bass" << "12' Vinyl Bass.velkorapreset" << QString();
    QTest::newRow("\"A\" and \"B\"") << "\"A\" and \"B\"" << "'A' and 'B'.velkorapreset" << "A.velkorapreset";
}

void TestPreferences::exportUnderTheNameShown()
{
    QFETCH(QString, presetName);
    QFETCH(QString, shown);
    QFETCH(QString, unrelated);
    const QString folder = home->path() + "/sets";
    QVERIFY(QDir().mkpath(folder));
    QSettings().setValue("default_dir", folder + "/");
    const QByteArray unrelatedBytes = R"({"Preset_Name": "Someone else's"})";
    if (!unrelated.isEmpty()) {
        QFile file(folder + "/" + unrelated);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(unrelatedBytes);
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    EditorWindow editor;
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.window.get()));
    DialogAnswers answers;
    answers.then(typeName(presetName));
    editor.chooseFromMenu("File", "New Preset...");
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));
    QCOMPARE(editor.presets()->editBuffer.value("Preset_Name").toString(), presetName);

    QString inField;
    answers.then(saveAsSuggested(&inField));
    editor.chooseFromMenu("File", "Export Preset");
    QVERIFY(QTest::qWaitFor([&] { return answers.allAnswered(); }, 5000));

    QStringList added = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : before)
        added.removeOne(file);
    QCOMPARE(added, QStringList{inField});
    // No question about another file, and that file as it was.
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), 2);
    if (!unrelated.isEmpty()) {
        QFile file(folder + "/" + unrelated);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), unrelatedBytes);
    }
    QFile written(folder + "/" + inField);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(written.readAll()).object().value("Preset_Name").toString(), presetName);
    QCOMPARE(inField, shown);
}

// With every preset deleted the choice is an edit all the same: sent and marked, the list and
// the library left as they were.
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

    // An edit like any other: sent once and kept unsaved, to be saved as a new preset.
    e->ledAllOffAction->trigger();
    QCOMPARE(e.presets()->editBuffer.value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QVERIFY(e->ledAllOffAction->isChecked());
    QCOMPARE(e.messages->count(), 1);
    QCOMPARE(e.decoded(0).value("Globals_LED_Refresh_Style"), QVariant("All Off"));
    QVERIFY(save->isEnabled());
    QVERIFY(!revert->isEnabled());
    QVERIFY(e.presets()->dirty);
    QCOMPARE(e.listTexts(), QStringList());
    QVERIFY(e.presets()->jsonMasterMapEDITABLE.isEmpty());
}

VELKORA_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
