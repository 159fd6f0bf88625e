// The main window as the editor opens it: its form built and shown, with the few changes the
// window makes to the form once it is built.
#include "apptestsupport.h"

#include <QFile>
#include <QTabBar>
#include <QToolTip>

namespace {

QString sheet(const char *name)
{
    QFile file(QStringLiteral(":/stylesheets/resources/stylesheets/%1.qss").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsItsForm();
    void movesAndStylesTheForm();
};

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
    QCOMPARE(window.centralWidget()->size(), QSize(850, 465));
    QCOMPARE(window.centralWidget(), ui->centralWidget);
    QVERIFY(ui->tabWidget->isVisible());
    QCOMPARE(ui->tabWidget->currentWidget(), ui->tab_kb);
    QVERIFY(ui->Keyboard_Velocity_Curve->isVisible());
    QVERIFY(ui->presetLibraryList->isVisible());
    // The build replaced the general sheet the window was given before it.
    QVERIFY(window.styleSheet().isEmpty());
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xF6, 0xF6, 0xF6));
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), QColor(0x70, 0x6F, 0x6F));
}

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
}

VELKORA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
