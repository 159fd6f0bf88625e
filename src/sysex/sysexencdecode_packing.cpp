/*
 * Writes outgoing SysEx into txBuffer. Each data byte goes out as its low seven bits, and its top
 * bit is shifted into an accumulator that is sent after every groupSize bytes. Bytes sent through
 * the CRC path also update a 16-bit CRC register, and encode adds them to an 8-bit sum. lineInit
 * must run before a line so the group count and CRC start fresh.
 */
#include "sysexencdecode.h"

#include "sysexpacking.h"

void SysExEncDecode::sysex_out(unsigned char byte)
{
    txBuffer.append(char(byte));
    if (byte == 0xF0)
        insideSysEx = true;
    else if (byte == 0xF7)
        insideSysEx = false;
}

void SysExEncDecode::midi_buffer_put_core(unsigned char byte)
{
    sysex_out(byte);
}

void SysExEncDecode::midi_chunk_init()
{
    msbAccumulator = 0;
    groupCount = 0;
}

void SysExEncDecode::midi_sx_encode_char(unsigned char byte)
{
    // The accumulator is not cleared per group: seven shifts push the previous group's bits out.
    msbAccumulator = uchar(((byte & 0x80) | msbAccumulator) >> 1);
    sysex_out(byte & 0x7F);
    // With groupSize 7, the first byte's top bit ends at bit 0 of the accumulator byte and the
    // seventh's at bit 6.
    if (++groupCount >= groupSize) {
        groupCount = 0;
        sysex_out(msbAccumulator);
    }
}

quint32 SysExEncDecode::crc_byte(unsigned char byte)
{
    crcRegister = SysExPacking::crcStep(quint16(crcRegister), byte);
    return crcRegister;
}

void SysExEncDecode::midi_sx_encode_crc_char(unsigned char byte)
{
    crc_byte(byte);
    midi_sx_encode_char(byte);
}

void SysExEncDecode::midi_sx_encode_crc_int(int value)
{
    midi_sx_encode_crc_char(uchar((value >> 8) & 0xFF));
    midi_sx_encode_crc_char(uchar(value & 0xFF));
}

void SysExEncDecode::midi_sx_encode_int(int value)
{
    midi_sx_encode_crc_int(value);
}

void SysExEncDecode::midi_sx_flush()
{
    // The zero padding passes through the CRC, so the CRC covers the pad bytes too.
    while (groupCount != 0)
        midi_sx_encode_crc_char(0x00);
}

void SysExEncDecode::send_sx_stop()
{
    sysex_out(sysExStopByte);
}

void SysExEncDecode::crc_init()
{
    crcRegister = 0xFFFF;
}

void SysExEncDecode::lineInit()
{
    crc_init();
    midi_chunk_init();
}

void SysExEncDecode::encode(unsigned char byte)
{
    midi_sx_encode_crc_char(byte);
    dataChecksum = (dataChecksum + byte) & 0xFF;
}

void SysExEncDecode::encodeInt(int value)
{
    midi_sx_encode_crc_int(value);
    // Only the low byte counts.
    dataChecksum = (dataChecksum + (value & 0xFF)) & 0xFF;
}
