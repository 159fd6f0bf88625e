#pragma once

// The device's 7-bit packing and line checks as plain functions, shared by the codec
// and by anything else that reads or builds the device's messages (the device emulator).

#include <QByteArray>
#include <QtGlobal>

namespace SysExPacking {

constexpr int firstChunkOffset = 8; // F0 and seven header bytes stand before the first chunk
constexpr int chunkWireBytes = 8;   // seven data bytes, then the byte of their top bits
constexpr int chunkDataBytes = 7;

// One byte through CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF).
quint16 crcStep(quint16 crc, uchar byte);
quint16 crc(const uchar *data, int size, quint16 start = 0xFFFF);

// Data bytes into chunks; a last chunk that is not full is padded with 0.
QByteArray packChunks(const QByteArray &data);

// Unpacks `chunks` chunks starting at `wire`; the caller has checked that they are all there.
void unpackChunks(const uchar *wire, int chunks, uchar *out);

} // namespace SysExPacking
