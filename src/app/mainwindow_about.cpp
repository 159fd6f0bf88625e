// About and documentation: the editor's and the device's versions, and the user guide.
#include "mainwindow.h"

#include "aboutbox.h"
#include "userguide.h"

#include <QDesktopServices>
#include <QUrl>

void MainWindow::slotOpenAboutScreen()
{
    const QString versions = AboutBox::versionText(deviceLinked, applicationFirmwareVersionString(),
                                                   deviceBootloaderVersionString(),
                                                   deviceFirmwareVersionString());
    AboutBox box(this, editorVersion, versions, blueButtonStyle);
    box.exec();
}

// The guide is a local page, opened by whatever the desktop opens such pages with.
void MainWindow::slotOpenDocumentation()
{
    const QString guide = userGuidePath();
    if (guide.isEmpty()) {
        reportToUser(QStringLiteral("The user guide is missing: it belongs at %1.").arg(installedUserGuidePath()));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
        reportToUser(QStringLiteral("Nothing on this computer could open the user guide. It is the file %1.").arg(guide));
}
