// Globals: the device's global settings, read, shown in their windows and sent back.
#include "mainwindow.h"

#include "sysexencdecode.h"

#include <QSpinBox>

void MainWindow::wireGlobals()
{
    // They are global settings, not preset parameters.
    for (const char *name : {"SEQ_dim_keys", "SEQ_bright_keys"})
        wire(findChild<QSpinBox *>(QLatin1String(name)), SIGNAL(editingFinished()), this,
             SLOT(slotEncodeGlobals()));
    wire(sysExCodec, SIGNAL(signalRestoreGlobals()), this, SLOT(slotEncodeGlobals()));
}

void MainWindow::slotSetGlobals(QString section, QByteArray globalByteArray)
{
    Q_UNUSED(section)
    Q_UNUSED(globalByteArray)
}

void MainWindow::slotEncodeGlobals()
{
}

void MainWindow::slotResetPerKeySensitivities()
{
}

void MainWindow::slotOpenPerKeySensitivitiesWindow()
{
}

void MainWindow::slotOpenTableInterface()
{
}

void MainWindow::slotOpenCvTrimsInterface()
{
}

void MainWindow::slotEnableGlobalsWindows()
{
}

void MainWindow::slotDisableGlobalsWindows()
{
}

void MainWindow::slotSendGlobalsRequest()
{
}
