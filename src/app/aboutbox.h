#pragma once

#include "questiondialog.h"

// The Help menu's About box: the editor's version, the firmware versions and the credits.
class AboutBox : public QuestionDialog
{
    Q_OBJECT
public:
    AboutBox(QWidget *parent, const QByteArray &editorVersion, const QString &versionText,
             const QString &okStyleSheet);

    // With a linked device its bootloader, the firmware the editor carries and the device's
    // firmware; without one the carried firmware and "Device Not Connected".
    static QString versionText(bool deviceLinked, const QString &applicationFirmware,
                               const QString &deviceBootloader, const QString &deviceFirmware);
};
