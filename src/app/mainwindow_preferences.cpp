// Preferences: the stored switches and the current tab.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QDebug>
#include <QSettings>

void MainWindow::slotTabChanged(int index)
{
    qDebug() << "current tab" << index;
    settings->setValue(QStringLiteral("tabIndex"), index);
}

// Flips the stored switch; the action's text then names what the next choice would do, so turning
// warnings off leaves it reading "Enable Unsaved Change Warnings".
void MainWindow::slotEnableDisableUnsavedWarnings()
{
    const QString key = QStringLiteral("unsavedWarningsEnabled");
    // A key never stored reads as off, so the first toggle turns warnings on.
    const bool enabled = settings->value(key, false).toBool();
    unsavedWarningsAction->setText(enabled ? QStringLiteral("Enable Unsaved Change Warnings")
                                           : QStringLiteral("Disable Unsaved Change Warnings"));
    settings->setValue(key, !enabled);
}

void MainWindow::slotClearFocus()
{
    // The central widget takes the focus, so no field keeps it.
    ui->centralWidget->setFocus(Qt::OtherFocusReason);
}
