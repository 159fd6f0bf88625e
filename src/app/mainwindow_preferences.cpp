// Preferences and help: the stored switches, the current tab, About and the documentation.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QSettings>

void MainWindow::slotShowHideControllerTab()
{
}

void MainWindow::slotOpenAboutScreen()
{
}

void MainWindow::slotOpenDocumentation()
{
}

void MainWindow::slotTabChanged(int index)
{
    settings->setValue(QStringLiteral("tabIndex"), index);
}

void MainWindow::slotEnableDisableUnsavedWarnings()
{
    const QString key = QStringLiteral("unsavedWarningsEnabled");
    const bool enabled = settings->value(key, false).toBool();
    unsavedWarningsAction->setText(enabled ? QStringLiteral("Enable Unsaved Change Warnings")
                                           : QStringLiteral("Disable Unsaved Change Warnings"));
    settings->setValue(key, !enabled);
}

void MainWindow::slotClearFocus()
{
    ui->centralWidget->setFocus();
}
