#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTabBar>
#include <QToolTip>

namespace {

// A sheet is taken as Latin-1 up to its first NUL; a missing one reads as empty.
QString readStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0xF6, 0xF6, 0xF6));
    tips.setColor(QPalette::ToolTipText, QColor(0x70, 0x6F, 0x6F));
    QToolTip::setPalette(tips);

    // The build replaces this sheet with its own empty one; set it anyway, as the
    // form expects to find it.
    setStyleSheet(readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/GeneralStyles.qss")));
    ui->setupUi(this);

    ui->Library_Pane_Label->move(632, 70);
    ui->SEQ_settings_label->move(6, 15);
    ui->SEQ_track_settings_label->move(6, 115);
    ui->Send_Pane_Label->move(11, 6);

    const QString h1 = readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/LabelH1Mac.qss"));
    const QString h2 = readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/LabelH2Mac.qss"));
    ui->centralWidget->setStyleSheet(
        readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/ParamLabelsMac.qss")));
    for (QLabel *label : {ui->Library_Pane_Label, ui->Send_Pane_Label, ui->SEQ_settings_label,
                          ui->SEQ_track_settings_label})
        label->setStyleSheet(h1);
    ui->MIDI_To_CV_Label->setStyleSheet(h2);
    ui->CV_To_MIDI_Label->setStyleSheet(h2);
    // Tab titles show in capitals; a style sheet cannot say so.
    QFont tabFont = ui->tabWidget->tabBar()->font();
    tabFont.setCapitalization(QFont::AllUppercase);
    ui->tabWidget->tabBar()->setFont(tabFont);
    ui->presetLibraryList->setStyleSheet(
        readStyleSheet(QStringLiteral(":/stylesheets/resources/stylesheets/LibraryStyleSheetMac.qss")));
}

MainWindow::~MainWindow()
{
    delete ui;
}
