// Messages: the one place where the main window tells the user of a failure.
#include "mainwindow.h"

#include <QDebug>
#include <QMessageBox>

void MainWindow::reportToUser(const QString &text)
{
    qWarning().noquote() << "MainWindow:" << text;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velkora Editor"), text, QMessageBox::Ok, this);
    // Paths and names come from outside: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
