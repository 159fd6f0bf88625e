// Limits: choices that exclude each other, the threshold pair, and drop-down widths.
#include "mainwindow.h"

#include <QComboBox>
#include <QSpinBox>

void MainWindow::slotLimitSourceOutputMenus()
{
}

// The on threshold stays above the off threshold. Applied both ways round, so that a pair
// given in either order ends coupled.
void MainWindow::slotLimitThresholds()
{
    if (!globalsOnThresh || !globalsOffThresh)
        return;
    globalsOnThresh->setMinimum(globalsOffThresh->value() + 1);
    globalsOffThresh->setMaximum(globalsOnThresh->value() - 1);
    globalsOffThresh->setMaximum(globalsOnThresh->value() - 1);
    globalsOnThresh->setMinimum(globalsOffThresh->value() + 1);
}

void MainWindow::slotFixDropDownWidth(QComboBox *thisDropDown)
{
    Q_UNUSED(thisDropDown)
}
