#pragma once

#include <QByteArray>
#include <QString>

namespace VelkoraFirmware {

// Registers the carried firmware image and the dialog's style sheets; a
// static library's resources are not registered on their own. Safe to call
// more than once.
void initResources();

// "major.minor.patch" of a version's bytes as unsigned numbers; a missing
// byte counts as 0.
QString versionText(const QByteArray &version);

// The resource path of the image for a version (major, minor, patch):
// ":/resources/firmware/Velkora_Firmware_v2.0.3.syx" for 2.0.3.
QString imagePath(const QByteArray &version);

} // namespace VelkoraFirmware
