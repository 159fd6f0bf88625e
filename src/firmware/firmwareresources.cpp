/*
 * Registers the firmware resource file and turns version bytes into display text and the matching
 * resource path.
 */
#include "firmwareresources.h"

#include <QtGlobal>

static void initFirmwareQrc()
{
    // Q_INIT_RESOURCE may not be used inside a namespace, hence this file-level wrapper.
    Q_INIT_RESOURCE(firmware);
}

namespace VelkoraFirmware {

void initResources()
{
    initFirmwareQrc();
}

QString versionText(const QByteArray &version)
{
    // Each byte is read as unsigned, so 0xFF shows as 255, not -1.
    auto part = [&version](int i) { return QString::number(i < version.size() ? quint8(version[i]) : 0); };
    return QStringLiteral("%1.%2.%3").arg(part(0), part(1), part(2));
}

QString imagePath(const QByteArray &version)
{
    return QStringLiteral(":/resources/firmware/Velkora_Firmware_v%1.syx").arg(versionText(version));
}

} // namespace VelkoraFirmware
