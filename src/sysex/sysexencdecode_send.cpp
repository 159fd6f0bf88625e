/*
 * Builds the preset and globals SysEx messages in txBuffer and emits them. A message is the F0
 * header bytes, then a header line carrying four command bytes and their CRC. A data line follows,
 * with marker and length outside the CRC, then the values, a checksum byte and the stop byte.
 * Preset values are matched to the key order and turned into wire bytes by the tables; texts no
 * table matches are gathered in unknownTexts and logged. encodeSequencerPreset packs the sequencer
 * keys into nibbles before that block is written.
 */
#include "sysexencdecode.h"

#include "sysextables.h"

#include <cmath>

namespace {

const char *const headerKeys[] = {"manufacturer_id1", "manufacturer_id2", "manufacturer_id3",
                                  "manufacturer_id4", "product",          "format"};

// The three CV offsets of the globals list go out as 16 bits.
bool isSixteenBitGlobal(int index)
{
    // globalsValueList appends the three CV offsets as entries 284 to 286, after the 284 byte-wide
    // values.
    return index >= 284 && index <= 286;
}

// A number as the device gets it: rounded half up, booleans 0 or 1, anything else 0. Only the
// low 16 bits can reach the wire, so wider values are folded into them here.
qint64 numberOf(const QVariant &value)
{
    // The switch goes by the stored type, so a string holding digits falls to the default and
    // yields 0.
    switch (int(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        // Example: 2.5 becomes 3, -1.5 becomes -1, and 70000.4 becomes 70000 mod 65536 = 4464;
        // fmod keeps the sign, and the caller's 0xFFFF mask handles negatives.
        return qint64(std::fmod(std::floor(d + 0.5), 65536.0));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    default:
        return 0;
    }
}

// A number written by its digits, of any length, as its low 32 bits (two's complement when
// negative): no field is wider. False for anything but an optional sign and digits.
bool lowBitsOfDigits(const QString &text, uint *bits)
{
    const QString t = text.trimmed();
    int i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        i = 1;
    // An empty string or a lone sign is rejected.
    if (i == t.size())
        return false;
    uint n = 0;
    for (; i < t.size(); ++i) {
        const int digit = t.at(i).unicode() - '0';
        if (digit < 0 || digit > 9)
            return false;
        // Unsigned overflow wraps modulo 2^32, which keeps exactly the low 32 bits: "4294967297"
        // gives 1.
        n = n * 10u + uint(digit);
    }
    *bits = negative ? 0u - n : n;
    return true;
}

} // namespace

int SysExEncDecode::wireValue(int keyIndex, const QVariant &value)
{
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        uchar byte = 0;
        // The text is recorded for the warning logged at the end of the preset encode.
        if (!SysExTables::choiceByteAt(keyIndex, text, &byte))
            unknownTexts << QStringLiteral("%1=\"%2\"").arg(presetKeyOrder.value(keyIndex), text);
        return byte;
    }
    // An invalid QVariant, such as a key the preset lacks, reaches numberOf's default and goes out
    // as 0.
    return int(numberOf(value) & 0xFFFF);
}

void SysExEncDecode::sendHeader()
{
    txBuffer.clear();
    txBuffer.reserve(640);
    sysex_out(sysExStartByte);
    for (const char *key : headerKeys)
        sysex_out(sysExHeaderMap.value(QLatin1String(key), 0));
    sysex_out(uchar(headerSuffixByte));
}

void SysExEncDecode::sendHeaderLine(uchar c0, uchar c1, uchar c2, uchar c3)
{
    // Resets the CRC and the group count so the header line's CRC covers only these four bytes.
    lineInit();
    midi_sx_encode_crc_char(c0);
    midi_sx_encode_crc_char(c1);
    midi_sx_encode_crc_char(c2);
    midi_sx_encode_crc_char(c3);
    // Sends the CRC of the four command bytes, high byte first; these two bytes also pass through
    // the CRC, which beginDataLine resets afterwards.
    midi_sx_encode_crc_int(int(crcRegister));
    // Pads with zeros to a whole group so the last MSB byte is sent.
    midi_sx_flush();
}

void SysExEncDecode::beginDataLine(int length)
{
    // Marker and length travel outside the CRC and the checksum.
    midi_sx_encode_char(dataLineMarker);
    // The length goes high byte first, e.g. 0x0203 as 0x02 then 0x03.
    midi_sx_encode_char(uchar((length >> 8) & 0xFF));
    midi_sx_encode_char(uchar(length & 0xFF));
    crc_init();
    dataChecksum = 0;
}

void SysExEncDecode::endDataLine()
{
    // The checksum byte enters the CRC but not the checksum itself.
    midi_sx_encode_crc_char(uchar(dataChecksum & 0xFF));
    midi_sx_flush();
    // The stop byte is written raw, after the flush has completed the last group.
    send_sx_stop();
}

void SysExEncDecode::slotSysExEncodePreset(QVariantMap preset, uchar presetNumChar)
{
    qCDebug(lcSysEx) << "---[ BEGIN slotSysExEncodePreset ] preset number" << presetNumChar;
    unknownTexts.clear();

    sendHeader();
    sendHeaderLine(0x00, 0x02, 0x22, 0x20);
    // The declared length comes from the two stored length bytes, not from the number of values
    // encoded.
    beginDataLine((presetDataLengthHigh << 8) | presetDataLengthLow);
    encode(presetNumChar);

    // The preset and the key order are both sorted walks over keys; a merge join looks each key
    // up without a search.
    QVector<QVariant> values(SysExTables::sequencerFirstKeyIndex);
    auto it = preset.constBegin();
    const auto end = preset.constEnd();
    for (const SysExTables::SortedKey &sent : SysExTables::sentKeysSorted()) {
        // Relies on sentKeysSorted ascending in the same key order as the QMap; a sent key absent
        // from the map leaves the iterator in place.
        while (it != end && it.key() < sent.key)
            ++it;
        if (it == end)
            break;
        if (it.key() == sent.key)
            values[sent.index] = it.value();
    }

    for (int i = 0; i < SysExTables::sequencerFirstKeyIndex; ++i) {
        const int n = wireValue(i, values.at(i));
        qCDebug(lcSysEx) << presetKeyOrder.at(i) << values.at(i) << n;
        // Sixteen-bit keys go high byte first, and only their low byte enters the checksum.
        if (SysExTables::isSixteenBitKey(i))
            encodeInt(n);
        else
            encode(uchar(n & 0xFF));
    }

    // Fills sequencerBlock from the preset; its length byte is not set there and keeps whatever
    // sequencerBlock already held.
    encodeSequencerPreset(preset);
    qCDebug(lcSysEx) << "sequencer clock byte" << sequencerBlock.clockSourceDest << "tempo"
                     << sequencerBlock.tempo;
    encode(sequencerBlock.length);
    encode(sequencerBlock.clockSourceDest);
    // The tempo goes out as 16 bits, high byte first.
    encodeInt(int(sequencerBlock.tempo & 0xFFFF));
    encode(sequencerBlock.swing);
    encode(sequencerBlock.cvClockDivide);
    encode(sequencerBlock.keyboardLowerUpper);
    for (const SequencerTrack &track : sequencerBlock.tracks) {
        encode(track.modePoly);
        encode(track.arpSeqPattern);
        encode(track.divisionDot);
        encode(track.gate);
        for (uchar chainByte : track.chain)
            encode(chainByte);
        encode(track.length);
        encode(track.destMidiChannel);
        encode(track.transpose);
    }
    endDataLine();

    // unknownTexts was cleared once at the start, so the warning covers both the main keys and the
    // sequencer keys.
    if (!unknownTexts.isEmpty())
        qCWarning(lcSysEx).noquote() << "Preset encode: texts no table knows, sent as 0:"
                                     << unknownTexts.join(QLatin1String(", "));
    qCDebug(lcSysEx) << "---[ END slotSysExEncodePreset ]";
    emit signalEncodedPreset(txBuffer);
}

uchar SysExEncDecode::sequencerChoice(const QMap<QString, QVariant> &preset, const QString &key)
{
    const auto it = preset.constFind(key);
    if (it == preset.constEnd())
        return 0;
    // Every value goes through its text: the integer 24 is the divide text "24".
    const QString text = it->toString();
    uchar byte = 0;
    if (!SysExTables::choiceByte(key, text, &byte))
        unknownTexts << QStringLiteral("%1=\"%2\"").arg(key, text);
    return byte;
}

uint SysExEncDecode::sequencerNumber(const QMap<QString, QVariant> &preset, const QString &key)
{
    const auto it = preset.constFind(key);
    if (it == preset.constEnd())
        return 0;
    // Strings are parsed by lowBitsOfDigits, so " -3" gives 0xFFFFFFFD, which the uchar casts
    // below narrow to 0xFD; other types go through numberOf.
    if (it->type() == QVariant::String) {
        uint bits = 0;
        if (!lowBitsOfDigits(it->toString(), &bits))
            unknownTexts << QStringLiteral("%1=\"%2\"").arg(key, it->toString());
        return bits;
    }
    return uint(numberOf(*it));
}

void SysExEncDecode::encodeSequencerPreset(QMap<QString, QVariant> preset)
{
    // Each helper replaces one nibble and keeps the other, so a shared byte is fully defined only
    // after both halves are set.
    auto lowNibble = [](uchar &byte, uint value) { byte = uchar((byte & 0xF0) | (value & 0x0F)); };
    auto highNibble = [](uchar &byte, uint value) { byte = uchar((byte & 0x0F) | ((value & 0x0F) << 4)); };

    SequencerBlock &b = sequencerBlock;
    lowNibble(b.clockSourceDest, sequencerChoice(preset, QStringLiteral("SEQ_clock_source")));
    highNibble(b.clockSourceDest, sequencerChoice(preset, QStringLiteral("SEQ_clock_dest")));
    b.tempo = sequencerNumber(preset, QStringLiteral("SEQ_tempo"));
    b.swing = uchar(sequencerNumber(preset, QStringLiteral("SEQ_swing")));
    b.cvClockDivide = sequencerChoice(preset, QStringLiteral("SEQ_CV_Clock_Divide"));
    lowNibble(b.keyboardLowerUpper, sequencerNumber(preset, QStringLiteral("SEQ_KB_lower")));
    highNibble(b.keyboardLowerUpper, sequencerNumber(preset, QStringLiteral("SEQ_KB_upper")));

    // The keys run from SEQ_track_1_ to SEQ_track_3_, so b.tracks must hold at least three
    // entries.
    for (int t = 0; t < 3; ++t) {
        SequencerTrack &track = b.tracks[t];
        const QString prefix = QStringLiteral("SEQ_track_%1_").arg(t + 1);
        lowNibble(track.modePoly, sequencerChoice(preset, prefix + QLatin1String("mode")));
        highNibble(track.modePoly, sequencerChoice(preset, prefix + QLatin1String("poly")));
        lowNibble(track.arpSeqPattern, sequencerChoice(preset, prefix + QLatin1String("arp_pattern")));
        highNibble(track.arpSeqPattern, sequencerChoice(preset, prefix + QLatin1String("seq_pattern")));
        lowNibble(track.divisionDot, sequencerChoice(preset, prefix + QLatin1String("division")));
        highNibble(track.divisionDot, sequencerChoice(preset, prefix + QLatin1String("dot")));
        track.gate = uchar(sequencerNumber(preset, prefix + QLatin1String("gate")));
        // The device expects these chain bytes whatever the preset's chain keys hold.
        track.chain[0] = 0x2C;
        track.chain[1] = 0xE0;
        track.chain[2] = 0x00;
        track.length = uchar(sequencerNumber(preset, prefix + QLatin1String("length")));
        const uint dest = sequencerChoice(preset, prefix + QLatin1String("dest"));
        const uint channel = sequencerChoice(preset, prefix + QLatin1String("midi_ch"));
        // dest fills bits 0 and 1 and the channel fills bits 2 to 7; dest 2 with channel 5 gives
        // (5 << 2) | 2 = 0x16.
        track.destMidiChannel = uchar((track.destMidiChannel & 0xFC) | (dest & 0x03));
        track.destMidiChannel = uchar((track.destMidiChannel & 0x03) | ((channel & 0x3F) << 2));
        track.transpose = uchar(sequencerNumber(preset, prefix + QLatin1String("transp")));
    }
}

void SysExEncDecode::slotSysExEncodeGlobal(QString global, QList<int> vals)
{
    qCDebug(lcSysEx) << "slotSysExEncodeGlobal" << global << "values:" << vals.size();

    // The globals message carries its header bytes as fixed values.
    txBuffer.clear();
    txBuffer.reserve(400);
    for (uchar byte : {0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19, 0x00})
        sysex_out(byte);
    sysex_out(uchar(headerSuffixByte));
    sendHeaderLine(0x00, 0x02, 0x50, 0x00);
    // The declared length is globalsDataLength, whatever the size of vals.
    beginDataLine(globalsDataLength);
    for (int i = 0; i < vals.size(); ++i) {
        // Other entries are masked to their low byte, so -1 goes out as 0xFF.
        if (isSixteenBitGlobal(i))
            encodeInt(vals.at(i));
        else
            encode(uchar(vals.at(i) & 0xFF));
    }
    endDataLine();
    emit signalEncodedGlobal(txBuffer);
}
