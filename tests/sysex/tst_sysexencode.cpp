// The outgoing messages, byte for byte: packing, CRC, checksum, the preset message with its
// sequencer block, the globals message, and every choice of every key read back as itself.
#include "sysexdumps.h"
#include "sysexencdecode.h"
#include "sysextables.h"
#include "testsupport.h"

#include <QSignalSpy>

namespace {

// Turns spaced hex text such as "F0 00 7F" into raw bytes; the spaces are stripped first so the
// tables below can be written in groups.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Data-line bytes of an outgoing message, unpacked from the chunks that follow the header line.
QByteArray unpackDataLine(const QByteArray &message)
{
    // The header line takes the first 16 bytes and the closing 0xF7 takes one, so each remaining 8
    // bytes are one packed chunk: a 601-byte preset gives (601 - 17) / 8 = 73 chunks, or 511 data
    // bytes.
    return SysExDumps::unpackChunks(message, 16, (message.size() - 17) / 8);
}

// Data byte of every key in the preset data (slot byte = 0), walked from the type tags.
const QHash<QString, int> &keyPositions()
{
    // Built once on first use, then shared by every test that looks up a key's byte.
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> pos;
        const QStringList &keys = SysExTables::presetKeyOrder();
        // Index 0 is the slot byte once the three marker and length bytes are cut off, so the
        // first key sits at 1.
        int d = 1;
        for (int i = 0; i < keys.size(); ++i) {
            const QString tag = SysExTables::paramTypeMap().value(keys.at(i)).toString();
            pos.insert(keys.at(i), d);
            // A key with one of these tags shares its byte with the key after it, which is
            // consumed here so both map to the same position.
            if (tag == "bs44right" || tag == "bs26right")
                pos.insert(keys.at(++i), d);
            // Only these two tags take two bytes; a 16-bit key at 5 puts the next key at 7.
            d += (tag == "signed int" || tag == "16b_int") ? 2 : 1;
        }
        return pos;
    }();
    return positions;
}

// The codec's own decoder, reading a sent preset back as the device returns it; it notes the
// keys it refuses instead of raising its dialog.
class Reader : public SysExEncDecode
{
public:
    // The decoder writes what it reads through editBuffer, so pointing it at this object's map
    // keeps each read-back here.
    Reader() { editBuffer = &buffer; }

    QString readBack(const QByteArray &message, const QString &key)
    {
        buffer.clear();
        refused.clear();
        // The sent message is first turned back into the dump form the decoder expects from the
        // device.
        slotProcessPreset(SysExDumps::dumpFromPresetMessage(message));
        // When the decoder rejected any key, the result names those keys instead of a value, so a
        // failing comparison shows what was refused.
        return refused.isEmpty() ? buffer.value(key).toString() : QStringLiteral("<refused %1>").arg(refused);
    }

protected:
    // Collects the refused key names that would otherwise be shown in a dialog.
    void showCorruptPresetDialog(const QString &keys) override { refused = keys; }

private:
    QVariantMap buffer;
    QString refused;
};

// Returns an empty array unless the codec emits exactly one encoded message, so a missing or
// repeated emission fails the byte comparisons. Slot 99 is the default.
QByteArray encodePreset(SysExEncDecode &codec, const QVariantMap &preset, uchar slot = 99)
{
    QSignalSpy spy(&codec, SIGNAL(signalEncodedPreset(QByteArray)));
    codec.slotSysExEncodePreset(preset, slot);
    if (spy.count() != 1)
        return QByteArray();
    return spy.at(0).at(0).toByteArray();
}

QByteArray encodeGlobals(SysExEncDecode &codec, const QList<int> &values)
{
    QSignalSpy spy(&codec, SIGNAL(signalEncodedGlobal(QByteArray)));
    // The globals command is chosen by this command text.
    codec.slotSysExEncodeGlobal("Encode Globals", values);
    if (spy.count() != 1)
        return QByteArray();
    return spy.at(0).at(0).toByteArray();
}

// The data line of the empty preset: marker, length, slot 99, 469 zeros, the empty sequencer
// block and the checksum 0xAB.
QByteArray emptyPresetDataLine()
{
    // 0xAB is the low byte of 0x63 + 0x24 + 3 × (0x2C + 0xE0) = 0x3AB, the non-zero bytes from the
    // slot on; the marker and length bytes do not count toward it.
    QByteArray line = hex("A1 01 FB 63") + QByteArray(469, '\0');
    line += hex("24 00 00 00 00 00 00");
    for (int t = 0; t < 3; ++t)
        line += hex("00 00 00 00 2C E0 00 00 00 00");
    line += hex("AB");
    return line;
}

// The complete header line of a preset message, CRC included, as it appears on the wire.
const QByteArray presetHead = hex("F0 00 0F 3A 7A 19 00 01 00 02 22 20 2E 46 00 10");

// The editor's CV output source choices.
const QStringList cvOutSourceChoices = {
    "Off", "Track 1", "Track 2", "Track 3", "All Tracks", "Expander Out", "USB Port 3", "USB 3 + Expander",
    "Track 1 + USB 3 + Exp.", "Track 2 + USB 3 + Exp.", "Track 3 + USB 3 + Exp.", "All Tracks + USB 3 + Exp.",
    "Clock"};

} // namespace

class TestSysExEncode : public QObject
{
    Q_OBJECT

private slots:
    void crcCheckValue();
    void headerLines_data();
    void headerLines();
    void packingExample();
    void sixteenBitPacking();
    void checksumCountsLowBytes();
    void flushPadsOnlyAnOpenGroup();
    void emptyPreset();
    void presetFrame();
    void presetValues_data();
    void presetValues();
    void extraKeysChangeNothing();
    void sequencerWorkedExample();
    void sequencerFields_data();
    void sequencerFields();
    void unknownTextIsLoggedOncePerMessage();
    void globalsWorkedExample();
    void globalsEdges();
    void everyChoiceReadsBackAsItself_data();
    void everyChoiceReadsBackAsItself();
};

// The codec's CRC, run over the usual nine-digit check string, must end on the check value 0x29B1.
void TestSysExEncode::crcCheckValue()
{
    SysExEncDecode codec;
    codec.crc_init();
    for (char c : QByteArray("123456789"))
        codec.crc_byte(uchar(c));
    // The register is read directly, with no final step applied to it.
    QCOMPARE(codec.crcRegister, quint32(0x29B1));
}

void TestSysExEncode::headerLines_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");
    // Each row pairs a four-byte command with its wire header: the command, its two CRC bytes, one
    // pad byte and the group's top-bit byte.
    QTest::newRow("preset") << hex("00 02 22 20") << hex("00 02 22 20 2E 46 00 10");
    QTest::newRow("globals") << hex("00 02 50 00") << hex("00 02 50 00 64 1F 00 10");
    QTest::newRow("globals request") << hex("00 02 50 01") << hex("00 02 50 01 74 3E 00 10");
}

void TestSysExEncode::headerLines()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);
    SysExEncDecode codec;
    codec.lineInit();
    for (char c : command)
        codec.midi_sx_encode_crc_char(uchar(c));
    // The CRC is taken over the command bytes only, then sent as a two-byte value.
    codec.midi_sx_encode_crc_int(int(codec.crcRegister));
    codec.midi_sx_flush();
    QCOMPARE(codec.txBuffer.toHex(' '), wire.toHex(' '));
}

void TestSysExEncode::packingExample()
{
    SysExEncDecode codec;
    // Seven bytes fill one group exactly, so the top-bit byte follows without a flush: 0x81, 0xFF
    // and 0x86 are bytes 0, 2 and 5, which gives 0x25.
    codec.midi_chunk_init();
    for (char c : hex("81 02 FF 04 05 86 07"))
        codec.midi_sx_encode_char(uchar(c));
    QCOMPARE(codec.txBuffer.toHex(' '), hex("01 02 7F 04 05 06 07 25").toHex(' '));
    // A full group resets the count, so nothing is left for a flush to write.
    QCOMPARE(int(codec.groupCount), 0);
}

void TestSysExEncode::sixteenBitPacking()
{
    SysExEncDecode codec;
    codec.lineInit();
    codec.midi_sx_encode_char(0x00);
    codec.midi_sx_encode_int(-1);
    codec.midi_sx_flush();
    // Bits 1 and 2 of the group's top-bit byte carry the two 0xFF halves.
    QCOMPARE(codec.txBuffer.toHex(' '), hex("00 7F 7F 00 00 00 00 06").toHex(' '));

    // Straddling a group: the high byte closes one group, the low byte opens the next.
    codec.txBuffer.clear();
    codec.lineInit();
    for (int i = 0; i < 6; ++i)
        codec.midi_sx_encode_char(0x00);
    codec.midi_sx_encode_int(0xFFFF);
    codec.midi_sx_flush();
    QCOMPARE(codec.txBuffer.toHex(' '),
             hex("00 00 00 00 00 00 7F 40 7F 00 00 00 00 00 00 01").toHex(' '));
}

void TestSysExEncode::checksumCountsLowBytes()
{
    SysExEncDecode codec;
    // The checksum is cleared by hand here because no line or message setup is called.
    codec.dataChecksum = 0;
    codec.encodeInt(0x0164);
    codec.encode(0x05);
    codec.encode(0x80);
    QCOMPARE(codec.dataChecksum, 0xE9);
    codec.encodeInt(-1);
    // 0x64 + 0x05 + 0x80 = 0xE9, and the low byte 0xFF of -1 then wraps the sum to 0xE8, so the
    // checksum stays within one byte.
    QCOMPARE(codec.dataChecksum, (0xE9 + 0xFF) & 0xFF);
}

void TestSysExEncode::flushPadsOnlyAnOpenGroup()
{
    SysExEncDecode codec;
    codec.lineInit();
    // With no group open, a flush writes no bytes at all.
    codec.midi_sx_flush();
    QVERIFY(codec.txBuffer.isEmpty());
    codec.midi_sx_encode_char(0xFF);
    codec.midi_sx_flush();
    QCOMPARE(codec.txBuffer.toHex(' '), hex("7F 00 00 00 00 00 00 01").toHex(' '));
}

void TestSysExEncode::emptyPreset()
{
    SysExEncDecode codec;
    const QByteArray message = encodePreset(codec, QVariantMap(), 99);
    // 16 header bytes, 73 chunks of 8 and the closing 0xF7.
    QCOMPARE(message.size(), 601);
    QCOMPARE(message.left(16).toHex(' '), presetHead.toHex(' '));
    // The first chunk holds A1 01 FB 63 with their top bits removed; 0xA1 and 0xFB are bytes 0 and
    // 2, so the top-bit byte is 0x05.
    QCOMPARE(message.mid(16, 8).toHex(' '), hex("21 01 7B 63 00 00 00 05").toHex(' '));
    // The last seven data bytes, 2C E0 00 00 00 00 AB, lose the top bits of bytes 1 and 6, giving
    // 0x42.
    QCOMPARE(message.mid(592, 8).toHex(' '), hex("2C 60 00 00 00 00 2B 42").toHex(' '));
    QCOMPARE(uchar(message.at(600)), uchar(0xF7));
    QCOMPARE(unpackDataLine(message).toHex(' '), emptyPresetDataLine().toHex(' '));
    // The emitted message is the codec's whole transmit buffer, with nothing left over from the
    // build.
    QCOMPARE(message, codec.txBuffer);
}

void TestSysExEncode::presetFrame()
{
    SysExEncDecode codec;
    QCOMPARE(codec.insideSysEx, false);
    QVariantMap preset;
    preset.insert("Preset_Struct_is_V2", 0);
    preset.insert("SEQ_track_2_chain_x", 99);
    preset.insert("SEQ_track_1_chain", "WXYZ");
    // One codec is reused for all three slots, so each message must start and finish with the
    // codec outside a SysEx message.
    for (uchar slot : {uchar(0), uchar(3), uchar(99)}) {
        const QByteArray message = encodePreset(codec, preset, slot);
        QCOMPARE(message.size(), 601);
        QCOMPARE(message.left(16), presetHead);
        // Byte 19 is the fourth byte of the first chunk, and it is sent unchanged only because
        // these slots are below 0x80.
        QCOMPARE(uchar(message.at(19)), slot);
        QCOMPARE(codec.insideSysEx, false);
        QCOMPARE(int(codec.sequencerBlock.length), 36);
        // The block length and the chain bytes go out fixed, whatever the keys hold.
        const QByteArray data = unpackDataLine(message).mid(3);
        QCOMPARE(uchar(data.at(470)), uchar(36));
        // Data index 487 is where track 2 starts in the sequencer block, so the chain bytes are
        // block bytes 21 to 23.
        QCOMPARE(data.mid(487 + 4, 3).toHex(' '), hex("2C E0 00").toHex(' '));
    }
}

void TestSysExEncode::presetValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes");
    // Globals_Gain takes one byte, so 300 keeps only 0x2C, while the 16-bit gain below keeps 01
    // 2C.
    QTest::newRow("globals gain one byte") << "Globals_Gain" << QVariant(300) << hex("2C");
    QTest::newRow("velocity gain 16 bits") << "Keyboard_Velocity_Gain" << QVariant(300) << hex("01 2C");
    QTest::newRow("gain -100") << "Keyboard_CC_00_Gain" << QVariant(-100) << hex("FF 9C");
    QTest::newRow("gain from a file") << "CV_Out_CV_3_Gain" << QVariant(250.0) << hex("00 FA");
    QTest::newRow("signed char -12") << "Keyboard_Global_Transpose" << QVariant(-12) << hex("F4");
    QTest::newRow("program change -1") << "Keyboard_Global_Program_Change_A" << QVariant(-1) << hex("FF");
    // Halves round toward positive: 1.5 gives 2 and -1.5 gives -1.
    QTest::newRow("1.5 rounds up") << "Globals_On_Thresh" << QVariant(1.5) << hex("02");
    QTest::newRow("-1.5 rounds up") << "Controller_Key_3_Note_Velocity" << QVariant(-1.5) << hex("FF");
    QTest::newRow("true") << "Controller_Key_0_Toggle_On_Off" << QVariant(true) << hex("01");
    QTest::newRow("cc text") << "CV_Out_CV_1_MIDI_Input_Type" << QVariant("CC#007") << hex("07");
    QTest::newRow("type number") << "CV_Out_CV_1_MIDI_Input_Type" << QVariant(131) << hex("83");
    QTest::newRow("int 64") << "Keyboard_CC_01_Control_Number" << QVariant(64) << hex("40");
    QTest::newRow("channel 0-based") << "Keyboard_Global_USB_1_Channel" << QVariant(9) << hex("09");
    QTest::newRow("led all off") << "Globals_LED_Refresh_Style" << QVariant("All Off") << hex("01");
    QTest::newRow("led control only") << "Globals_LED_Refresh_Style" << QVariant("Control Only") << hex("02");
    QTest::newRow("source clock") << "CV_Out_Gate_MIDI_Input_Device" << QVariant("Clock") << hex("80");
    QTest::newRow("source usb3+exp") << "CV_Out_CV_2_MIDI_Input_Device" << QVariant("USB 3 + Expander")
                                     << hex("18");
    QTest::newRow("cv in usb3+exp") << "CV_In_CV_1_MIDI_Output_Device" << QVariant("USB 3 + Expander")
                                    << hex("05");
    QTest::newRow("cv3 pitch bend") << "CV_Out_CV_3_MIDI_Input_Type" << QVariant("Pitch Bend") << hex("83");
    QTest::newRow("key velocity") << "Keyboard_CC_02_Source" << QVariant("Key Velocity") << hex("01");
    QTest::newRow("absent key") << "Keyboard_Global_Polyphony_Number" << QVariant() << hex("00");
}

// Each row sets a single key on an otherwise empty preset, so only that key's bytes and the
// checksum may differ from the empty preset.
void TestSysExEncode::presetValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    SysExEncDecode codec;
    QVariantMap preset;
    if (value.isValid())
        preset.insert(key, value);
    // Dropping the marker and length bytes makes the indices match keyPositions, with the slot at
    // 0.
    const QByteArray data = unpackDataLine(encodePreset(codec, preset)).mid(3);
    const int at = keyPositions().value(key);
    QCOMPARE(data.mid(at, bytes.size()).toHex(' '), bytes.toHex(' '));
    // The checksum sees the low byte of a 16-bit value only.
    QCOMPARE(int(uchar(data.at(507))), int(0xAB + uchar(bytes.back())) & 0xFF);
}

// A fresh message built from the same keys plus keys that do not reach the data line must match
// the first byte for byte, on the same reused codec.
void TestSysExEncode::extraKeysChangeNothing()
{
    SysExEncDecode codec;
    QVariantMap preset;
    preset.insert("Keyboard_Velocity_Curve", "Sine");
    preset.insert("SEQ_tempo", 120);
    const QByteArray plain = encodePreset(codec, preset);
    preset.insert("Preset_Name", "Lead");
    preset.insert("Keyboard_CC_03_Gain", 500);
    preset.insert("Controller_Key_4_Mode_Pressure_Note", "Normal");
    preset.insert("AAA_before_everything", 1);
    preset.insert("zzz_after_everything", 2);
    QCOMPARE(encodePreset(codec, preset).toHex(' '), plain.toHex(' '));
}

void TestSysExEncode::sequencerWorkedExample()
{
    SysExEncDecode codec;
    QVariantMap preset;
    preset.insert("SEQ_clock_source", "Internal");
    preset.insert("SEQ_clock_dest", "USB 1 + Expander");
    preset.insert("SEQ_tempo", 126);
    preset.insert("SEQ_swing", 50);
    preset.insert("SEQ_CV_Clock_Divide", "1");
    preset.insert("SEQ_KB_lower", 0);
    preset.insert("SEQ_KB_upper", 1);
    preset.insert("SEQ_track_1_mode", "Step Sequencer");
    preset.insert("SEQ_track_1_poly", "Mono");
    preset.insert("SEQ_track_1_arp_pattern", "Order");
    preset.insert("SEQ_track_1_seq_pattern", "Empty");
    preset.insert("SEQ_track_1_division", "8th");
    preset.insert("SEQ_track_1_dot", "No Dot");
    preset.insert("SEQ_track_1_gate", 50);
    preset.insert("SEQ_track_1_length", 16);
    preset.insert("SEQ_track_1_dest", "USB 1 + Expander");
    preset.insert("SEQ_track_1_midi_ch", "ch. 1");
    preset.insert("SEQ_track_1_transp", 0);
    // 3 + 470 is where the sequencer block starts in the unpacked data line; its 37 bytes are the
    // length byte, six header bytes and three tracks of ten.
    const QByteArray block = unpackDataLine(encodePreset(codec, preset)).mid(3 + 470, 37);
    // The first 17 bytes are the block header and track 1; 126 goes out as 00 7E, swing and gate
    // 50 as 0x32, and track length 16 as 0x10 at block byte 14.
    QCOMPARE(block.left(17).toHex(' '), hex("24 21 00 7E 32 00 10 13 05 03 32 2C E0 00 10 02 00").toHex(' '));
}

void TestSysExEncode::sequencerFields_data()
{
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<int>("offset"); // within the block
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("checksumAdds");
    // Builds a preset map from name and value pairs so each row can be written on one line.
    auto map = [](std::initializer_list<std::pair<const char *, QVariant>> entries) {
        QVariantMap m;
        for (const auto &e : entries)
            m.insert(e.first, e.second);
        return m;
    };
    QTest::newRow("clock 0x12") << map({{"SEQ_clock_source", "USB Port 1"}, {"SEQ_clock_dest", "Expander"}})
                                << 1 << hex("12") << 0x12;
    QTest::newRow("dest 0x0D") << map({{"SEQ_track_1_dest", "Expander"}, {"SEQ_track_1_midi_ch", "ch. 4"}})
                               << 15 << hex("0D") << 0x0D;
    QTest::newRow("mpe disabled 0x43")
        << map({{"SEQ_track_1_dest", "Disabled"}, {"SEQ_track_1_midi_ch", "MPE"}}) << 15 << hex("43") << 0x43;
    QTest::newRow("tempo 300") << map({{"SEQ_tempo", 300}}) << 2 << hex("01 2C") << 0x2C;
    // Tempo keeps 16 bits: 70000 - 65536 = 4464 = 0x1170, and the checksum counts only the low
    // byte 0x70.
    QTest::newRow("tempo 70000") << map({{"SEQ_tempo", 70000}}) << 2 << hex("11 70") << 0x70;
    QTest::newRow("tempo as text") << map({{"SEQ_tempo", "120"}}) << 2 << hex("00 78") << 0x78;
    // Digits of any length: the low bits of the whole number.
    QTest::newRow("swing 10^20 - 1 as text") << map({{"SEQ_swing", "99999999999999999999"}}) << 4 << hex("FF") << 0xFF;
    // 2^63 + 300 leaves 300 in its low 16 bits, so text past the 64-bit range still gives 01 2C;
    // the next row also shows that surrounding spaces are ignored.
    QTest::newRow("tempo 2^63 + 300 as text") << map({{"SEQ_tempo", "9223372036854776108"}}) << 2 << hex("01 2C")
                                              << 0x2C;
    QTest::newRow("tempo 2^64 + 300 as text") << map({{"SEQ_tempo", " 18446744073709551916 "}}) << 2 << hex("01 2C")
                                              << 0x2C;
    QTest::newRow("transpose -12 as text") << map({{"SEQ_track_1_transp", "-12"}}) << 16 << hex("F4") << 0xF4;
    QTest::newRow("transpose -(10^20 - 1) as text")
        << map({{"SEQ_track_1_transp", "-99999999999999999999"}}) << 16 << hex("01") << 0x01;
    QTest::newRow("gate +50 as text") << map({{"SEQ_track_1_gate", "+50"}}) << 10 << hex("32") << 0x32;
    // Text that is not wholly digits encodes as zero and adds nothing to the checksum.
    QTest::newRow("length not digits") << map({{"SEQ_track_1_length", "16 steps"}}) << 14 << hex("00") << 0;
    QTest::newRow("transpose -12") << map({{"SEQ_track_1_transp", -12}}) << 16 << hex("F4") << 0xF4;
    // An upper keyboard bound of 17 gives 0x10, the same byte as 1 in the worked example.
    QTest::newRow("kb upper 17") << map({{"SEQ_KB_upper", 17}}) << 6 << hex("10") << 0x10;
    QTest::newRow("divide text 24") << map({{"SEQ_CV_Clock_Divide", "24"}}) << 5 << hex("03") << 3;
    QTest::newRow("divide int 24") << map({{"SEQ_CV_Clock_Divide", 24}}) << 5 << hex("03") << 3;
    // The divide byte is not the number itself: 24 gives 3 and 3 gives 2, and "1" gives 0 in the
    // worked example.
    QTest::newRow("divide int 3") << map({{"SEQ_CV_Clock_Divide", 3}}) << 5 << hex("02") << 2;
    QTest::newRow("track 3 strum") << map({{"SEQ_track_3_arp_pattern", "Strum"}}) << 28 << hex("0B") << 0x0B;
    // These two rows show that a track's first byte carries both its poly and mode values.
    QTest::newRow("track 2 poly 2 voices") << map({{"SEQ_track_2_poly", "2 Voices"}, {"SEQ_track_2_mode", "Off"}})
                                           << 17 << hex("20") << 0x20;
    QTest::newRow("track 2 poly disabled") << map({{"SEQ_track_2_poly", "Disabled"},
                                                   {"SEQ_track_2_mode", "Arpeggiator"}})
                                           << 17 << hex("01") << 0x01;
    // Chain keys, whatever they hold, leave the fixed 2C E0 00 in track 2's chain bytes.
    QTest::newRow("chain keys ignored") << map({{"SEQ_track_2_chain_x", 41}, {"SEQ_track_2_chain", "ABCD"}})
                                        << 21 << hex("2C E0 00") << 0;
    QTest::newRow("block length fixed") << map({{"Preset_Struct_is_V2", 0}}) << 0 << hex("24") << 0;
}

void TestSysExEncode::sequencerFields()
{
    QFETCH(QVariantMap, preset);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, checksumAdds);
    SysExEncDecode codec;
    const QByteArray data = unpackDataLine(encodePreset(codec, preset)).mid(3);
    // 470 is the sequencer block's first index within the data after the slot byte.
    QCOMPARE(data.mid(470 + offset, bytes.size()).toHex(' '), bytes.toHex(' '));
    // The checksum is the empty preset's 0xAB plus each row's added low bytes, kept to one byte.
    QCOMPARE(int(uchar(data.at(507))), (0xAB + checksumAdds) & 0xFF);
}

void TestSysExEncode::unknownTextIsLoggedOncePerMessage()
{
    SysExEncDecode codec;
    QVariantMap preset;
    preset.insert("Keyboard_Global_Mode", "Custom 2");        // another enumeration's text
    preset.insert("Keyboard_CC_01_Control_Number", "64");     // a number held as text
    preset.insert("SEQ_track_1_midi_ch", "ch. 40");
    preset.insert("Keyboard_Velocity_Curve", "Sine");

    QStringList warnings;
    // The handler is a captureless lambda passed as a plain function pointer, so it reaches the
    // list through this static pointer rather than by capture.
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg)
                sink->append(message);
        });
    const QByteArray message = encodePreset(codec, preset);
    // The previous handler goes back at once, so warnings from the comparisons below are not
    // collected.
    qInstallMessageHandler(previous);

    // All three bad entries must share one warning, while the valid "Sine" does not appear in it.
    QCOMPARE(warnings.size(), 1);
    for (const char *expected : {"Keyboard_Global_Mode=\"Custom 2\"", "Keyboard_CC_01_Control_Number=\"64\"",
                                 "SEQ_track_1_midi_ch=\"ch. 40\""})
        QVERIFY2(warnings.first().contains(QLatin1String(expected)), qPrintable(warnings.first()));
    QVERIFY(!warnings.first().contains("Sine"));

    const QByteArray data = unpackDataLine(message).mid(3);
    QCOMPARE(int(data.at(keyPositions().value("Keyboard_Global_Mode"))), 0);
    QCOMPARE(int(data.at(keyPositions().value("Keyboard_CC_01_Control_Number"))), 0);
    // Data index 485 is block byte 15, track 1's byte for dest and channel, which encodes as zero
    // for the unknown channel text.
    QCOMPARE(int(data.at(485)), 0);
    QCOMPARE(int(data.at(keyPositions().value("Keyboard_Velocity_Curve"))), 2);

    // A clean message logs nothing.
    warnings.clear();
    // Installed again with the same lambda because the first one was replaced by the previous
    // handler.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtWarningMsg)
            sink->append(message);
    });
    preset.remove("Keyboard_Global_Mode");
    preset.remove("Keyboard_CC_01_Control_Number");
    preset.remove("SEQ_track_1_midi_ch");
    encodePreset(codec, preset);
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestSysExEncode::globalsWorkedExample()
{
    QList<int> values;
    for (int i = 0; i < 25; ++i)
        values << 64;
    for (int i = 0; i < 128; ++i)
        values << i;
    for (int i = 127; i >= 0; --i)
        values << i;
    // Values 284, 285 and 287 take two bytes each, so -150 goes out as FF 6A and 300 as 01 2C.
    values << 0 << 0 << 0 << -150 << 300 << 0 << 5 << 10;
    QCOMPARE(values.size(), 289);

    SysExEncDecode codec;
    const QByteArray message = encodeGlobals(codec, values);
    QCOMPARE(message.size(), 361);
    QCOMPARE(message.left(16).toHex(' '), hex("F0 00 0F 3A 7A 19 00 01 00 02 50 00 64 1F 00 10").toHex(' '));
    QCOMPARE(uchar(message.at(360)), uchar(0xF7));
    const QByteArray line = unpackDataLine(message);
    QCOMPARE(line.left(3).toHex(' '), hex("A1 01 24").toHex(' '));
    // Line index 3 + i holds value i until the first 16-bit value, which shifts later values by
    // one byte each.
    QCOMPARE(line.mid(284, 11).toHex(' '), hex("00 00 00 FF 6A 01 2C 00 00 05 0A").toHex(' '));
    // The globals checksum counts only the values' low bytes, not A1 01 24: 25 × 64 + 2 × 8128 +
    // 0x6A + 0x2C + 5 + 10 = 18021 = 0x4665, which gives 0x65.
    QCOMPARE(uchar(line.at(295)), uchar(0x65));
    // The last chunk: the bright-keys value, the checksum, five pad bytes and the top bits.
    QCOMPARE(message.mid(352, 8).toHex(' '), hex("0A 65 00 00 00 00 00 00").toHex(' '));
    QCOMPARE(codec.insideSysEx, false);

    // Built again after a preset message, the globals message is the same.
    encodePreset(codec, QVariantMap());
    // A preset message in between must leave no state behind that alters the globals bytes.
    QCOMPARE(encodeGlobals(codec, values), message);
}

void TestSysExEncode::globalsEdges()
{
    SysExEncDecode codec;
    // With no values the line is A1 01 24 and a zero checksum, padded to one chunk whose top-bit
    // byte 0x01 marks 0xA1.
    QCOMPARE(encodeGlobals(codec, {}).toHex(' '),
             hex("F0 00 0F 3A 7A 19 00 01 00 02 50 00 64 1F 00 10 21 01 24 00 00 00 00 01 F7").toHex(' '));

    QList<int> values;
    for (int i = 0; i < 289; ++i)
        values << 0;
    // 300 in a one-byte value keeps only 0x2C, while the 16-bit values 284 and 285 give FF FF and
    // 01 00.
    values[0] = 300;
    values[284] = -1;
    values[285] = 256;
    const QByteArray line = unpackDataLine(encodeGlobals(codec, values));
    QCOMPARE(uchar(line.at(3)), uchar(0x2C));
    QCOMPARE(line.mid(287, 4).toHex(' '), hex("FF FF 01 00").toHex(' '));
    // Of the three changed values, 0x2C, the low byte 0xFF of -1, and the low byte 0x00 of 256 are
    // what the checksum counts.
    QCOMPARE(uchar(line.at(295)), uchar((0x2C + 0xFF) & 0xFF));
}

// Every choice text of every enumerated key, sent and read back by the codec's decoder, is the
// same choice: the same text, or for a second spelling the key's own text for that byte.
void TestSysExEncode::everyChoiceReadsBackAsItself_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantMap>("readsAs"); // texts that read back as another text

    // Other spellings of CV output sources, each mapped to the editor text it reads back as.
    const QVariantMap sourceSpellings = {{"Expander", "Expander Out"},
                                         {"USB 3 + Exp.", "USB 3 + Expander"},
                                         {"USB 3+ Expander", "USB 3 + Expander"},
                                         {"All", "All Tracks + USB 3 + Exp."}};
    // Counts the rows so that a key which loses its item list, and would be skipped, fails the
    // check below.
    int keys = 0;
    for (const QString &key : SysExTables::presetKeyOrder()) {
        const QString tag = SysExTables::paramTypeMap().value(key).toString();
        const QStringList *list = SysExTables::itemListForKey(key);
        QStringList texts;
        QVariantMap readsAs;
        if (tag == "CV_Out_Source") {
            // The source keys take the editor's thirteen choices rather than an item list, plus
            // every other spelling.
            texts = cvOutSourceChoices + sourceSpellings.keys();
            readsAs = sourceSpellings;
        } else if (list) {
            texts = *list;
            texts.removeDuplicates();
            // Bytes past the end of the list that still have a choice text are tested too.
            for (int b = int(list->size()); b < 256; ++b)
                if (!SysExTables::choiceTextPastList(key, b).isEmpty())
                    texts << SysExTables::choiceTextPastList(key, b);
        } else {
            continue;
        }
        if (tag == "KB_Source") {
            texts << "Velocity";
            readsAs.insert("Velocity", "Key Velocity");
        }
        if (tag == "CV_Out_Type" && key != "CV_Out_CV_3_MIDI_Input_Type") {
            texts << "Off" << "Pitch Bend";
            readsAs.insert("Off", "OFF");
            readsAs.insert("Pitch Bend", "Pitch Bend CV");
        }
        if (key == "CV_Out_CV_3_MIDI_Input_Type") {
            texts << "Off" << "Pitch Bend CV";
            readsAs.insert("Off", "OFF");
            readsAs.insert("Pitch Bend CV", "Pitch Bend");
        }
        if (tag == "CV_MIDI_Out")
            readsAs.insert("None", "Off"); // a filler position: no choice of its own
        if (key.endsWith("_poly")) {
            texts << "4 Voices";
            readsAs.insert("4 Voices", "4 voices");
        }
        // Each enumerated key becomes one row, holding every text to send and the texts expected
        // to read back differently.
        QTest::newRow(qPrintable(key)) << key << texts << readsAs;
        ++keys;
    }
    // 8 outputs + 2 CV inputs + 12 curves + 6 sources + 3 types + 4 CV sources + 5 singles
    // + 2 clock + 1 divide + 8 per track.
    QCOMPARE(keys, 8 + 2 + 12 + 6 + 3 + 4 + 5 + 2 + 1 + 3 * 8);
}

void TestSysExEncode::everyChoiceReadsBackAsItself()
{
    QFETCH(QString, key);
    QFETCH(QStringList, texts);
    QFETCH(QVariantMap, readsAs);
    SysExEncDecode codec;
    // One decoder serves every text of the row because each read-back clears its buffer and its
    // refused keys first.
    Reader reader;
    for (const QString &text : texts) {
        const QByteArray sent = encodePreset(codec, QVariantMap{{key, text}});
        const QString back = reader.readBack(sent, key);
        // A text with no entry in readsAs must read back as itself.
        const QString expected = readsAs.value(text, text).toString();
        QVERIFY2(back == expected, qPrintable(QStringLiteral("\"%1\" read back as \"%2\"").arg(text, back)));
        // What was read back goes out as the same bytes again.
        QVERIFY2(encodePreset(codec, QVariantMap{{key, back}}) == sent, qPrintable(text));
    }
}

VELKORA_TEST_MAIN(TestSysExEncode)
#include "tst_sysexencode.moc"
