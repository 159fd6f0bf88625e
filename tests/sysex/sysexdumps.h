#pragma once

// Builds the device's replies for the receiving tests: 7-bit chunks from offset 8,
// as the device packs them.

#include "sysexpacking.h"

#include <QByteArray>
#include <QVector>

namespace SysExDumps {

constexpr int presetDumpSize = 593;  // F0, 7 header bytes, 73 chunks, F7
constexpr int presetDataBytes = 511; // the 73 chunks unpacked: slot, 506 parameter bytes, 4 unused
constexpr int globalsReplySize = 345;
constexpr int globalsDataBytes = 294;

inline QByteArray packChunks(const QByteArray &data)
{
    return SysExPacking::packChunks(data);
}

inline QByteArray unpackChunks(const QByteArray &wire, int offset, int chunks)
{
    QByteArray data;
    for (int g = 0; g < chunks; ++g) {
        const int at = offset + 8 * g;
        const uchar msb = uchar(wire.at(at + 7));
        for (int k = 0; k < 7; ++k)
            data.append(char(uchar(wire.at(at + k)) | (((msb >> k) & 1) << 7)));
    }
    return data;
}

// The device's preset reply around 511 data bytes (shorter data is padded with 0).
inline QByteArray presetDump(QByteArray data, const QByteArray &header = QByteArray::fromHex("000f3a7a190001"))
{
    data.resize(presetDataBytes);
    return QByteArray(1, char(0xF0)) + header + packChunks(data) + QByteArray(1, char(0xF7));
}

inline QByteArray globalsReply(QByteArray data)
{
    data.resize(globalsDataBytes);
    return QByteArray::fromHex("f07e00200000000000").left(8) + packChunks(data) + QByteArray(1, char(0xF7));
}

// The reply the device gives for a preset it was sent: the data line of the outgoing
// 601-byte message without its marker, length and checksum.
inline QByteArray dumpFromPresetMessage(const QByteArray &message)
{
    const QByteArray line = unpackChunks(message, 16, 73); // A1 01 FB, slot, 506 bytes, checksum
    return presetDump(line.mid(3, 507));
}

} // namespace SysExDumps
