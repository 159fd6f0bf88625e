#pragma once

// What the firmware tests share: the carried image and version, the globals request, and
// global settings unlike the defaults, which an update must leave as it found them.

#include "emulator_globals.h"
#include "firmwareresources.h"

#include <QByteArray>
#include <QFile>

namespace FirmwareTest {

inline const QByteArray &carriedVersion()
{
    static const QByteArray version("\x02\x00\x03", 3);
    return version;
}

inline QByteArray carriedImage()
{
    VelkoraFirmware::initResources();
    QFile file(VelkoraFirmware::imagePath(carriedVersion()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray globalsRequest()
{
    return QByteArray::fromHex("f0000f3a7a19000100025001743e0010f7");
}

inline EmulatorGlobals::Settings distinctiveGlobals()
{
    EmulatorGlobals::Settings s = EmulatorGlobals::Settings::defaults();
    for (int k = 0; k < 25; ++k)
        s.perKey[size_t(k)] = uchar(100 - 2 * k);
    for (int i = 0; i < 128; ++i) {
        s.table1[size_t(i)] = uchar(i < 64 ? 2 * i : 127);
        s.table2[size_t(i)] = uchar(127 - (i * i) / 128);
    }
    s.trims = {95, 102, 120};
    s.offsets = {-1000, 250, 4};
    s.dimKeys = 7;
    s.brightKeys = 15;
    return s;
}

} // namespace FirmwareTest
