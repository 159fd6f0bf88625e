// The main window as the editor opens it: every part made, the settings it needs in place, its
// form built and shown with the menu bar above it, the library listed and its preset shown.
#include "apptestsupport.h"
#include "fwupdate.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolTip>

namespace {

// Reads a sheet from the resource tree by its bare name, so "LabelH1Mac" opens
// ":/stylesheets/resources/stylesheets/LabelH1Mac.qss". A resource that cannot be opened gives an
// empty string rather than failing, so callers must check isEmpty before trusting a comparison.
QString sheet(const char *name)
{
    QFile file(QStringLiteral(":/stylesheets/resources/stylesheets/%1.qss").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

// Every test builds its own EditorHome before any window. Each settings read or write therefore
// lands under that home's path, which firstStartWritesItsSettings checks through the settings file
// name, and no test sees another's settings.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsItsForm();
    void movesAndStylesTheForm();
    void firstStartWritesItsSettings();
    void defaultDirectoryIsFixed_data();
    void defaultDirectoryIsFixed();
    void startsWithLibraries_data();
    void startsWithLibraries();
    void notConnectedUntilLinked();
    void gateAnalogueSettingsDisabled();
};

// The window is shown and waited for until exposed, because the sizes, geometries and visibility
// checked below only hold once the window is really on screen.
void TestMainWindow::showsItsForm()
{
    EditorHome home;
    VelkoraForms::initResources();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Ui_MainWindow *ui = window.form();
    QVERIFY(ui);
    // The form's size and, above it, the menu bar.
    QCOMPARE(window.size(), QSize(850, 465 + window.menuBar()->height()));
    // The central widget alone keeps the form's 850 by 465, so the menu bar adds height and takes
    // none of the form's.
    QCOMPARE(window.centralWidget()->size(), QSize(850, 465));
    QCOMPARE(window.centralWidget(), ui->centralWidget);
    // Installed as the window's own bar, nothing of the form under it.
    QCOMPARE(window.menuBar(), window.mainMenuBar);
    QVERIFY(window.mainMenuBar->isVisible());
    // QRect::bottom() is top + height - 1, so adding 1 gives the first row below the bar. For
    // example, a bar from y 0 to 21 requires the form to start at y 22. Equality means there is
    // neither a gap nor an overlap.
    QCOMPARE(window.mainMenuBar->geometry().bottom() + 1, ui->centralWidget->geometry().top());
    QVERIFY(ui->tabWidget->isVisible());
    QCOMPARE(ui->tabWidget->currentWidget(), ui->tab_kb);
    QVERIFY(ui->Keyboard_Velocity_Curve->isVisible());
    QVERIFY(ui->presetLibraryList->isVisible());
    // The build replaced the general sheet the window was given before it.
    QVERIFY(window.styleSheet().isEmpty());
    // QToolTip::palette() is application-wide, so these checks see the tip colours the window set
    // for every tip, not just its own.
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xF6, 0xF6, 0xF6));
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), QColor(0x70, 0x6F, 0x6F));
}

// The window is never shown, so the positions and sheets checked here are what construction alone
// leaves on the form.
void TestMainWindow::movesAndStylesTheForm()
{
    EditorHome home;
    VelkoraForms::initResources();
    MainWindow window;
    Ui_MainWindow *ui = window.form();
    QCOMPARE(ui->Library_Pane_Label->pos(), QPoint(632, 70));
    QCOMPARE(ui->SEQ_settings_label->pos(), QPoint(6, 15));
    QCOMPARE(ui->SEQ_track_settings_label->pos(), QPoint(6, 115));
    QCOMPARE(ui->Send_Pane_Label->pos(), QPoint(11, 6));

    // Both sheets must exist. If they did not, sheet() would return empty strings, and comparing
    // them with labels that carry no sheet at all could pass without testing anything.
    const QString h1 = sheet("LabelH1Mac"), h2 = sheet("LabelH2Mac");
    QVERIFY(!h1.isEmpty() && !h2.isEmpty());
    QCOMPARE(ui->centralWidget->styleSheet(), sheet("ParamLabelsMac"));
    for (QLabel *heading : {ui->Library_Pane_Label, ui->Send_Pane_Label, ui->SEQ_settings_label,
                            ui->SEQ_track_settings_label})
        QCOMPARE(heading->styleSheet(), h1);
    QCOMPARE(ui->MIDI_To_CV_Label->styleSheet(), h2);
    QCOMPARE(ui->CV_To_MIDI_Label->styleSheet(), h2);
    QCOMPARE(ui->presetLibraryList->styleSheet(), sheet("LibraryStyleSheetMac"));
    QCOMPARE(ui->tabWidget->tabBar()->font().capitalization(), QFont::AllUppercase);

    // The firmware dialog carries the general sheet, and its buttons take its look.
    const QString general = sheet("GeneralStyles");
    // The same guard as above, against the dialog and an empty sheet matching by accident.
    QVERIFY(!general.isEmpty());
    QCOMPARE(window.fwUpdateDialog->styleSheet(), general);
    auto *ok = window.fwUpdateDialog->findChild<QPushButton *>(QStringLiteral("butt_ok"));
    QVERIFY(ok);
    // Polishing applies the style sheet to the button now. Without it, font() could still report
    // the default font instead of the sheet's Arial 8 pt.
    ok->ensurePolished();
    QCOMPARE(ok->font().family(), QStringLiteral("Arial"));
    QCOMPARE(ok->font().pointSize(), 8);
}

// Only boardPreset2 is stored before start. The other three slots must be filled in with -1, while
// the stored 5 must survive untouched.
void TestMainWindow::firstStartWritesItsSettings()
{
    EditorHome home;
    QSettings().setValue("boardPreset2", 5);
    EditorWindow editor;
    QSettings settings;
    QCOMPARE(settings.value("boardPreset0").toInt(), -1);
    QCOMPARE(settings.value("boardPreset1").toInt(), -1);
    QCOMPARE(settings.value("boardPreset2").toInt(), 5);
    QCOMPARE(settings.value("boardPreset3").toInt(), -1);
    QCOMPARE(settings.value("default_dir").toString(), PresetManager::defaultPresetDirectory());
    // The stored directory keeps its trailing separator, so a file name can be appended to it
    // directly.
    QVERIFY(settings.value("default_dir").toString().endsWith('/'));
    QVERIFY(settings.value("toolTipsEnabled").toBool());
    QVERIFY(settings.value("unsavedWarningsEnabled").toBool());
    QCOMPARE(editor.ui()->tabWidget->currentIndex(), 0);
    // The settings and the library live where the README says.
    QCOMPARE(settings.fileName(), home.path() + "/.config/Zembra Instruments/Velkora Editor.conf");
    QVERIFY(QFile::exists(home.libraryPath()));
    // Starting the editor alone sends no message to the device and leaves the edit buffer
    // unchanged.
    QCOMPARE(editor.messages->count(), 0);
    QVERIFY(!editor.presets()->dirty);
    QVERIFY(!editor->deviceLinked);
}

// In both columns, %1 is replaced by the test home's path. An empty expected value means the
// editor must store PresetManager::defaultPresetDirectory() instead.
void TestMainWindow::defaultDirectoryIsFixed_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("fixed"); // empty: the desktop
    QTest::newRow("missing") << QString() << QString();
    QTest::newRow("inside the bundle") << "%1/Velkora Editor.app/Contents/MacOS" << QString();
    QTest::newRow("deleted") << "%1/gone" << QString();
    QTest::newRow("a folder") << "%1/presets" << "%1/presets";
    QTest::newRow("a folder with its separator") << "%1/presets/" << "%1/presets/";
    // Earlier versions stored the last preset file, which may be gone since.
    QTest::newRow("a file") << "%1/presets/file.velkorapreset" << "%1/presets/";
    // The file itself is missing but its folder exists, so the folder is still kept. Compare the
    // next row, where the folder is gone too and the default wins.
    QTest::newRow("a preset file gone") << "%1/presets/gone.velkorapreset" << "%1/presets/";
    QTest::newRow("a file in a folder gone") << "%1/gone/file.velkorapreset" << QString();
    QTest::newRow("a file inside the bundle")
        << "%1/Velkora Editor.app/Contents/MacOS/file.velkorapreset" << QString();
}

void TestMainWindow::defaultDirectoryIsFixed()
{
    QFETCH(QString, stored);
    QFETCH(QString, fixed);
    EditorHome home;
    // For the "missing" row, path is built but never stored, because the key is only written when
    // stored is non-empty.
    const QString path = stored.arg(home.path());
    // These lines build the fixtures the rows point at: a bundle folder and a presets folder, each
    // holding a file. Each temporary QFile creates an empty file and closes it at the end of its
    // statement.
    QDir().mkpath(home.path() + "/Velkora Editor.app/Contents/MacOS");
    QDir().mkpath(home.path() + "/presets");
    QFile(home.path() + "/presets/file.velkorapreset").open(QIODevice::WriteOnly);
    QFile(home.path() + "/Velkora Editor.app/Contents/MacOS/file.velkorapreset").open(QIODevice::WriteOnly);
    if (!stored.isEmpty())
        QSettings().setValue("default_dir", path);
    EditorWindow editor;
    // The comparison reads the settings after construction, so it checks what the editor wrote
    // back, not what the test stored.
    QCOMPARE(QSettings().value("default_dir").toString(),
             fixed.isEmpty() ? PresetManager::defaultPresetDirectory() : fixed.arg(home.path()));
}

// A count of 0 writes no library file at all. This is a different case from a library that exists
// but is empty.
void TestMainWindow::startsWithLibraries_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("no library file") << 0;
    QTest::newRow("12 presets") << 12;
    QTest::newRow("1001 presets") << 1001;
}

// Whatever the library holds, the list shows it in order and the widgets its first preset.
void TestMainWindow::startsWithLibraries()
{
    QFETCH(int, count);
    EditorHome home;
    if (count > 0) {
        QJsonObject library;
        // Velocity max is 100 + i % 20, so preset 0 gets 100 and preset 21 gets 101. Only preset 0
        // is Exponential, so the two widget checks below can pass only if the first preset is the
        // one shown.
        for (int i = 0; i < count; ++i)
            library.insert(PresetManager::libraryKey(i),
                           QJsonObject{{"Preset_Name", QString("Preset %1").arg(i)},
                                       {"Keyboard_Velocity_Max", 100 + i % 20},
                                       {"Keyboard_Velocity_Curve", i == 0 ? "Exponential" : "Linear"}});
        home.writeLibrary(library);
    }
    EditorWindow editor;
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.window.get()));
    const QStringList texts = editor.listTexts();
    // The list is never empty: with no library it still holds one row, the default preset.
    QCOMPARE(texts.size(), qMax(count, 1));
    if (count == 0) {
        QCOMPARE(texts.at(0), QString("[ Default Preset ]"));
        QCOMPARE(editor.widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 127);
        return;
    }
    // Only the row shown in the widgets is bracketed. All later rows show their bare names.
    QCOMPARE(texts.at(0), QString("[ Preset 0 ]"));
    for (int row = 1; row < count; ++row)
        QCOMPARE(texts.at(row), QString("Preset %1").arg(row));
    QCOMPARE(editor.widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 100);
    QCOMPARE(editor.widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QString("Exponential"));
    // Loading the first preset at start is not an edit. It sends nothing and leaves the preset
    // clean.
    QCOMPARE(editor.messages->count(), 0);
    QVERIFY(!editor.presets()->dirty);
}

// The form says "Connected"; until the device links, the header must not.
void TestMainWindow::notConnectedUntilLinked()
{
    EditorHome home;
    EditorWindow editor;
    auto *label = editor.widget<QLabel>("Velkora_Connected_Label");
    auto *lamp = editor.widget<QFrame>("Velkora_Connected_Frame");
    QCOMPARE(label->text(), QString("Not Connected"));
    // The comparison is on the exact sheet text, so even spacing matters. The linked sheet below,
    // for example, writes "background:rgb" with no space.
    const QString grey("border: 1px solid rgb(67,67,67); background: rgb(100,100,100); border-radius:6;");
    QCOMPARE(lamp->styleSheet(), grey);
    editor->slotVelkoraConnected(true);
    QCOMPARE(label->text(), QString("Connected"));
    QCOMPARE(lamp->styleSheet(), QString("border: 1px solid rgb(67,67,67); background:rgb(10,255,0); border-radius:6;"));
    QVERIFY(editor->deviceLinked);
    // Unlinking must restore exactly the grey sheet, not merely some other text.
    editor->slotVelkoraConnected(false);
    QCOMPARE(label->text(), QString("Not Connected"));
    QCOMPARE(lamp->styleSheet(), grey);
}

void TestMainWindow::gateAnalogueSettingsDisabled()
{
    EditorHome home;
    EditorWindow editor;
    // QVERIFY2 reports the widget's name, so a failure shows which of the six gate widgets is
    // still enabled.
    for (const char *name : {"CV_Out_Gate_Gain", "CV_Out_Gate_Min", "CV_Out_Gate_Max", "CV_Out_Gate_Curve",
                             "CV_Out_Gate_Offset", "CV_Out_Gate_MIDI_Input_Type"})
        QVERIFY2(!editor.widget<QWidget>(name)->isEnabled(), name);
}

VELKORA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
