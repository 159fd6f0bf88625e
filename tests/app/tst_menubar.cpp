// The menu bar, the tool-tip switch and enabling by name, through the real main window.
#include "apptestsupport.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

namespace {

// "text [shortcut] (disabled)" of every entry, "-" for a separator, submenus indented.
QStringList tree(const QMenu *menu, const QString &indent = QString())
{
    // Walks the menu depth-first. A submenu's own entry is listed first, then its entries indented
    // two more spaces. For example, "Import Factory Preset" is followed by "  Basic 2.0".
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + "-";
            continue;
        }
        QString line = indent + action->text();
        // QKeySequence::toString() defaults to portable text, so the expected lines read "Ctrl+N"
        // on every platform.
        if (!action->shortcut().isEmpty())
            line += " [" + action->shortcut().toString() + "]";
        if (!action->isEnabled())
            line += " (disabled)";
        lines << line;
        if (action->menu())
            lines += tree(action->menu(), indent + "  ");
    }
    return lines;
}

QAction *actionNamed(const MainWindow *window, const QString &text)
{
    // Searches every QAction under the window, menus included, and returns the first action whose
    // text matches. It returns nullptr when no action matches.
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Every test here starts its own EditorHome and then an EditorWindow, so stored switches and tab
// indexes never carry over from one test to the next.
class TestMenuBar : public QObject
{
    Q_OBJECT

private slots:
    void menuTree();
    void actionNamesAndMembers();
    void storedSwitches_data();
    void storedSwitches();
    void storedTab_data();
    void storedTab();
    void ledActionFollowsThePreset();
    void pasteEntriesWaitForACopy();
    void toolTipSwitch();
    void enablingByName();
};

void TestMenuBar::menuTree()
{
    EditorHome home;
    EditorWindow editor;
    QStringList titles;
    for (QAction *menu : editor->mainMenuBar->actions())
        titles << menu->text();
    // The titles are compared exactly, so the leading space in " Edit" is part of what is checked.
    QCOMPARE(titles, (QStringList{"File", " Edit", "Hardware", "Help"}));
    const QList<QAction *> menus = editor->mainMenuBar->actions();
    QCOMPARE(tree(menus.at(0)->menu()),
             (QStringList{"New Preset... [Ctrl+N]", "Save Preset [Ctrl+S]", "Delete Preset [Ctrl+D]",
                          "Revert Preset [Ctrl+R]", "-", "Import Factory Preset", "  Basic 2.0",
                          "  Aftertouch and Modulation", "  MPE and Sequencer", "  Drums and Clips 2.0",
                          "  Reason Controls", "  RazurirarIverizeda", "-", "Export Preset", "Import Preset"}));
    // Each paste entry starts disabled, since nothing has been copied yet. The copy entries beside
    // them stay enabled.
    QCOMPARE(tree(menus.at(1)->menu()),
             (QStringList{"Copy Controller Sensor [Ctrl+C]", "Paste Controller Sensor [Ctrl+V] (disabled)", "-",
                          "Copy/Paste Layer", "  Copy Controller Layer", "  Paste Controller Layer (disabled)",
                          "  -", "  Copy Keyboard Layer", "  Paste Keyboard Layer (disabled)", "  -",
                          "  Copy CV Layer", "  Paste CV Layer (disabled)"}));
    QCOMPARE(tree(menus.at(2)->menu()),
             // A slot can be read only from a linked device.
             (QStringList{"Update Firmware...", "-", "Load Preset (disabled)", "  Slot A", "  Slot B", "  Slot C",
                          "  Slot D", "-", "LED Refresh Mode", "  Normal", "  Control Only", "  All Off", "-",
                          "Per Key Sensitivities...", "CV Trims...", "Tables..."}));
    QCOMPARE(tree(menus.at(3)->menu()),
             (QStringList{"About", "Documentation", "-", "Hide Tool Tips", "Disable Unsaved Change Warnings"}));
}

void TestMenuBar::actionNamesAndMembers()
{
    EditorHome home;
    EditorWindow editor;
    const QStringList factory{"Basic 2.0", "Aftertouch and Modulation", "MPE and Sequencer",
                              "Drums and Clips 2.0", "Reason Controls", "RazurirarIverizeda"};
    // Each factory preset's action is named after its own text, so it can be found by objectName
    // as well.
    for (const QString &name : factory)
        QCOMPARE(actionNamed(editor.window.get(), name)->objectName(), name);
    QCOMPARE(actionNamed(editor.window.get(), "Import Preset")->objectName(), QString("importPreset"));
    QCOMPARE(editor->loadPresetSlotC->objectName(), QString("loadPresetSlotC"));
    // Slot C belongs to the load group but is not checkable. Choosing a slot is an action, not a
    // lasting state.
    QCOMPARE(editor->loadPresetSlotC->actionGroup(), editor->loadPresetGroup);
    QVERIFY(!editor->loadPresetSlotC->isCheckable());
    QCOMPARE(editor->ledControlOnlyAction->objectName(), QString("Control Only"));
    // Because the group is exclusive, checking one LED mode unchecks the other two. The comparison
    // also fixes the modes' order: Normal, Control Only, All Off.
    QVERIFY(editor->ledRefreshGroup->isExclusive());
    QCOMPARE(editor->ledRefreshGroup->actions(),
             (QList<QAction *>{editor->ledNormalAction, editor->ledControlOnlyAction, editor->ledAllOffAction}));
    QCOMPARE(editor->updateFirmwareAction->text(), QString("Update Firmware..."));
    QCOMPARE(editor->perKeyAction->text(), QString("Per Key Sensitivities..."));
    QCOMPARE(editor->cvTrimsAction->text(), QString("CV Trims..."));
    QCOMPARE(editor->tablesAction->text(), QString("Tables..."));
    QCOMPARE(editor->loadPresetMenu->title(), QString("Load Preset"));
    QCOMPARE(editor->ledRefreshMenu->title(), QString("LED Refresh Mode"));
    // "Slot C" reaches the window's slot with its own action.
    QSignalSpy chosen(editor->loadPresetMenu, SIGNAL(triggered(QAction *)));
    // QMenu emits triggered(QAction *) for any action in it that fires. The spy therefore shows
    // that the menu passes on exactly one trigger.
    editor->loadPresetSlotC->trigger();
    QCOMPARE(chosen.count(), 1);
    // The action carried by the signal identifies the slot. Reading its objectName is how a
    // receiver can tell slot C from the others.
    QCOMPARE(chosen.at(0).at(0).value<QAction *>()->objectName(), QString("loadPresetSlotC"));
}

void TestMenuBar::storedSwitches_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// Both switches are stored with the same value before start, so each row checks both the labels
// for "on" and the labels for "off".
void TestMenuBar::storedSwitches()
{
    QFETCH(bool, stored);
    EditorHome home;
    QSettings().setValue("toolTipsEnabled", stored);
    QSettings().setValue("unsavedWarningsEnabled", stored);
    EditorWindow editor;
    QCOMPARE(editor->toolTipsAction->text(), QString(stored ? "Hide Tool Tips" : "Show Tool Tips"));
    QCOMPARE(editor->unsavedWarningsAction->text(),
             QString(stored ? "Disable Unsaved Change Warnings" : "Enable Unsaved Change Warnings"));
    // Construction reads the stored switch and does not overwrite it.
    QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), stored);

    // Each trigger flips its stored setting and, with it, the action's label, which always offers
    // the opposite of the current state.
    editor->toolTipsAction->trigger();
    editor->unsavedWarningsAction->trigger();
    QCOMPARE(QSettings().value("toolTipsEnabled").toBool(), !stored);
    QCOMPARE(QSettings().value("unsavedWarningsEnabled").toBool(), !stored);
    QCOMPARE(editor->toolTipsAction->text(), QString(!stored ? "Hide Tool Tips" : "Show Tool Tips"));
    QCOMPARE(editor->unsavedWarningsAction->text(),
             QString(!stored ? "Disable Unsaved Change Warnings" : "Enable Unsaved Change Warnings"));
}

void TestMenuBar::storedTab_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("controller") << 3 << 3;
    // Index 7 is past the last tab, so the first tab is shown instead. The stored 7 is left as it
    // was, as the next test lines check.
    QTest::newRow("out of range") << 7 << 0;
}

void TestMenuBar::storedTab()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    EditorHome home;
    QSettings().setValue("tabIndex", stored);
    EditorWindow editor;
    QCOMPARE(editor.ui()->tabWidget->currentIndex(), shown);
    QCOMPARE(QSettings().value("tabIndex").toInt(), stored);
    // Changing the tab writes its index to the settings at once; no closing or saving step is
    // needed.
    editor.ui()->tabWidget->setCurrentIndex(2);
    QCOMPARE(QSettings().value("tabIndex").toInt(), 2);
}

void TestMenuBar::ledActionFollowsThePreset()
{
    EditorHome home;
    home.writeLibrary(QJsonObject{
        {"Preset_000", QJsonObject{{"Preset_Name", "A"}, {"Globals_LED_Refresh_Style", "Control Only"}}},
        {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Globals_LED_Refresh_Style", "All Off"}}},
        {"Preset_002", QJsonObject{{"Preset_Name", "C"}, {"Globals_LED_Refresh_Style", "Strobe"}}}});
    EditorWindow editor;
    // The start-up preset's "Control Only" is the only mark, because the group allows just one.
    QVERIFY(editor->ledControlOnlyAction->isChecked());
    QVERIFY(!editor->ledNormalAction->isChecked() && !editor->ledAllOffAction->isChecked());
    // The slot is called directly with a list item, so this takes the loading path without a
    // double-click.
    editor.presets()->slotLoadLibraryPresetIntoEditBuffer(editor.list()->item(1));
    QVERIFY(editor->ledAllOffAction->isChecked());
    // A text that is no mode leaves the mark as it was.
    editor.presets()->slotLoadLibraryPresetIntoEditBuffer(editor.list()->item(2));
    QVERIFY(editor->ledAllOffAction->isChecked());
}

void TestMenuBar::pasteEntriesWaitForACopy()
{
    EditorHome home;
    EditorWindow editor;
    for (QAction *paste : {editor->pasteSensorAction, editor->pasteControllerLayerAction,
                           editor->pasteKeyboardLayerAction, editor->pasteCvLayerAction})
        QVERIFY(!paste->isEnabled());
    QVERIFY(!editor->pasteSensorAction->isEnabled());
    // The shortcut stays assigned even while the entry is disabled.
    QCOMPARE(editor->pasteSensorAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
}

// With the switch off the watched widgets show no tool tip; others keep theirs.
void TestMenuBar::toolTipSwitch()
{
    EditorHome home;
    EditorWindow editor;
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.window.get()));
    // Hides any tip already open, then waits up to 2000 ms in 10 ms steps. A tip that is still
    // fading would otherwise still report isVisible and hand back the last widget's text.
    const auto hover = [&](QWidget *widget) -> QString {
        QToolTip::hideText();
        // A tip fades out: wait until it is gone.
        for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 10)
            QTest::qWait(10);
        // The event is a synthetic tool-tip request at local point (2, 2), with the matching
        // global position, sent straight to the widget. Its return value is the tip's text if one
        // opened, or an empty string.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QWidget *watched[] = {editor.widget<QWidget>("Keyboard_Velocity_Curve"), editor.widget<QWidget>("Globals_Gain"),
                          editor.widget<QWidget>("presetLibraryList"), editor.widget<QWidget>("midi_outputs"),
                          editor.widget<QWidget>("tt_cvTab"), editor.widget<QWidget>("Send_Frame")};
    for (QWidget *widget : watched) {
        // Each watched widget must carry a tip, otherwise the empty-hover check after the switch
        // would pass without testing anything.
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
        QCOMPARE(hover(widget), widget->toolTip());
    }
    editor->toolTipsAction->trigger();
    QCOMPARE(editor->toolTipsAction->text(), QString("Show Tool Tips"));
    for (QWidget *widget : watched)
        QVERIFY2(hover(widget).isEmpty(), qPrintable(widget->objectName()));
    auto *pane = editor.widget<QWidget>("Controller_Key_Keyboard_Layer_Enable_Disable");
    // Switches to tab 3, so that the pane, which is not among the watched widgets, is on screen
    // when it is hovered.
    editor.ui()->tabWidget->setCurrentIndex(3);
    QVERIFY(!pane->toolTip().isEmpty());
    QCOMPARE(hover(pane), pane->toolTip());
    // Switching tips back on restores the first watched widget's tip to its own text.
    editor->toolTipsAction->trigger();
    QCOMPARE(hover(watched[0]), watched[0]->toolTip());
}

void TestMenuBar::enablingByName()
{
    EditorHome home;
    EditorWindow editor;
    // The window must be shown, because isVisible() is false for every widget of a hidden window
    // and the checks below would mean nothing.
    editor->show();
    auto *cover = editor.widget<QLabel>("Velkora_Not_Connected");
    // A single name controls several widgets together: the cover hides while all four sync buttons
    // show, and false reverses both.
    editor->slotSetEndableUiElement("connected", true);
    QVERIFY(!cover->isVisible());
    for (int n = 0; n < 4; ++n)
        QVERIFY(editor.widget<QPushButton>(QString("syncPreset%1").arg(n))->isVisible());
    editor->slotSetEndableUiElement("connected", false);
    QVERIFY(cover->isVisible());
    for (int n = 0; n < 4; ++n)
        QVERIFY(!editor.widget<QPushButton>(QString("syncPreset%1").arg(n))->isVisible());

    // The name matches no widget. The checks that follow show that rotation still controls
    // polyphony after the call.
    editor->slotSetEndableUiElement("Keyboard_Velocity_Curvee", false);
    auto *polyphony = editor.widget<QSpinBox>("Keyboard_Global_Polyphony_Number");
    auto *rotation = editor.widget<QCheckBox>("Keyboard_Global_Channel_Rotation_Active");
    rotation->setChecked(true);
    QVERIFY(polyphony->isEnabled());
    // Checking rotation stores the integer 1 in the edit buffer and enables the polyphony box.
    // Unchecking it disables the box again.
    QCOMPARE(editor.presets()->editBuffer.value("Keyboard_Global_Channel_Rotation_Active"), QVariant(1));
    rotation->setChecked(false);
    QVERIFY(!polyphony->isEnabled());
}

VELKORA_TEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
