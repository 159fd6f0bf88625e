/*
 * Computes the line check and converts between 8-bit data and the device's 7-bit chunks:
 * packChunks turns each seven data bytes into seven low-7-bit bytes plus one byte of their top
 * bits, and unpackChunks puts the top bits back into a caller's buffer.
 */
#include "sysexpacking.h"

namespace SysExPacking {

quint16 crcStep(quint16 crc, uchar byte)
{
    // Byte-wise form of the shift register.
    quint32 x = ((crc >> 8) ^ byte) & 0xFF;
    x ^= x >> 4;
    return quint16(((quint32(crc) << 8) ^ (x << 12) ^ (x << 5) ^ x) & 0xFFFF);
}

// Applies crcStep to each byte in turn; passing an earlier result as start continues one check
// across separate buffers.
quint16 crc(const uchar *data, int size, quint16 start)
{
    quint16 value = start;
    for (int i = 0; i < size; ++i)
        value = crcStep(value, data[i]);
    return value;
}

QByteArray packChunks(const QByteArray &data)
{
    QByteArray wire;
    wire.reserve((data.size() + chunkDataBytes - 1) / chunkDataBytes * chunkWireBytes);
    for (int g = 0; g < data.size(); g += chunkDataBytes) {
        uchar msb = 0;
        for (int k = 0; k < chunkDataBytes; ++k) {
            const uchar b = g + k < data.size() ? uchar(data.at(g + k)) : 0;
            wire.append(char(b & 0x7F));
            // Bit k of the trailing byte holds the top bit of data byte k; e.g. 0x80 at k = 2 sets
            // bit 2, so msb becomes 0x04.
            msb |= uchar((b >> 7) << k);
        }
        wire.append(char(msb));
    }
    return wire;
}

void unpackChunks(const uchar *wire, int chunks, uchar *out)
{
    for (int g = 0; g < chunks; ++g, wire += chunkWireBytes) {
        uchar msb = wire[chunkDataBytes];
        for (int k = 0; k < chunkDataBytes; ++k, msb >>= 1)
            *out++ = uchar(wire[k] | ((msb & 0x01) << 7));
    }
}

} // namespace SysExPacking
