// Preferences outlive the window: the tab shown last and the Help menu's two switches carried
// from one main window to the next; the LED refresh style chosen from the menu is an edit.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QComboBox>
#include <QPushButton>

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
