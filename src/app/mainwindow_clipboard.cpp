// Clipboard: controller sensors and whole layers copied and pasted, and the LED refresh mode.
// Pastes and the LED mode are edits: they go through the library's one edit routine.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QAction>

void MainWindow::slotCopyControllerElements()
{
}

void MainWindow::slotPasteControllerElements()
{
}

void MainWindow::slotCopyLayer()
{
}

void MainWindow::slotPasteLayer()
{
}

void MainWindow::slotSetLedRefreshMode()
{
    if (!sender())
        return;
    presetManager->slotApplyEdit(
        {{QStringLiteral("Globals_LED_Refresh_Style"), sender()->objectName()}});
}
