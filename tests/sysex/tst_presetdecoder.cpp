// The preset decoder: values by type, the two-key bytes, out-of-range values and the
// corrupt-preset dialog, and the edit buffer written only from a whole reply.

#include "sysexdumps.h"
#include "sysextables.h"
#include "sysextestsupport.h"

using namespace SysExDumps;

namespace {

// Stored in the edit buffer before decoding, so a key still holding it afterwards was refused
// rather than written.
const QString kSentinel = QStringLiteral("unchanged");
using Fixture = CodecFixture;

// Data bytes of a reply whose every value is in range: all zero but the fixed sequencer bytes.
QByteArray quietData()
{
    // 511 zero bytes decode without any refusal; data byte 470 is the struct byte, which reads
    // back as 0x24 = 36.
    QByteArray data(presetDataBytes, '\0');
    data[470] = 0x24;
    return data;
}

} // namespace

// The IsolatedData member exists before any fixture is made, so the preset library in each fixture
// reads and writes only under the temporary folders.
class PresetDecoderTest : public QObject
{
    Q_OBJECT
    IsolatedData data;

private slots:
    void decodesFields_data();
    void decodesFields();
    void slotByteAndKeyPositions();
    void offFieldsReadBackAsMinusOne_data();
    void offFieldsReadBackAsMinusOne();
    void inRangeReplyShowsNoDialog();
    void outOfRangeKeysListedOnceAfterRefresh();
    void keysOutsideWireOrderUntouched();
    void roundTrip_data();
    void roundTrip();
    void checkBoxesComeBackAsIntegers();
};

void PresetDecoderTest::decodesFields_data()
{
    QTest::addColumn<int>("at");            // data byte, 1 to 506
    QTest::addColumn<QByteArray>("bytes");  // written from there on
    QTest::addColumn<QVariantMap>("expect"); // key -> value; kSentinel: left as it was
    QTest::addColumn<QString>("refused");    // keys named in the dialog

    // An empty refused list means the row expects no dialog at all.
    auto row = [](const char *name, int at, const char *hex, QVariantMap expect, const QString &refused = {}) {
        QTest::newRow(name) << at << QByteArray::fromHex(hex) << expect << refused;
    };
    row("program change 0xFF is off", 2, "ff", {{"Keyboard_Global_Program_Change_B", -1}});
    row("program change 0x7F", 2, "7f", {{"Keyboard_Global_Program_Change_B", 127}});
    row("other char 0xFF stays 255", 20, "ff", {{"Keyboard_Global_CC_Active", 255}});
    row("checkbox reads as integer", 22, "01", {{"Keyboard_Global_LED_Mode", 1}});
    row("signed char 0xF4", 26, "f4", {{"Keyboard_Global_Transpose", -12}});
    row("signed char 0x80", 26, "80", {{"Keyboard_Global_Transpose", -128}});
    row("offset 0x81", 33, "81", {{"Keyboard_CC_00_Offset", -127}});
    // Two bytes read as one signed big-endian value: 0xFF38 is −200, and the following byte, 31,
    // is Keyboard_CC_00_Max, here 0.
    row("gain FF 38", 29, "ff38", {{"Keyboard_CC_00_Gain", -200}, {"Keyboard_CC_00_Max", 0}});
    row("gain 01 2C", 29, "012c", {{"Keyboard_CC_00_Gain", 300}});
    row("velocity gain FF 9C", 79, "ff9c", {{"Keyboard_Velocity_Gain", -100}});
    row("CV out 3 gain spans 458-459", 458, "00fa", {{"CV_Out_CV_3_Gain", 250}});
    row("Globals_Gain is one byte", 5, "fa06", {{"Globals_Gain", 250}, {"Globals_Off_Thresh", 6}});
    row("tempo 00 78", 472, "0078", {{"SEQ_tempo", 120}});
    row("tempo FF FF", 472, "ffff", {{"SEQ_tempo", 65535}});
    row("tempo 80 00", 472, "8000", {{"SEQ_tempo", 32768}});
    row("clock mode 5 reads OR", 21, "05", {{"Keyboard_Global_CV_Clock_3_Mode", "OR"}});
    row("clock mode 2", 21, "02", {{"Keyboard_Global_CV_Clock_3_Mode", "XOR"}});
    row("curve 7", 28, "07", {{"Keyboard_CC_00_Curve", "Custom 2"}});
    row("curve 8 refused", 28, "08", {{"Keyboard_CC_00_Curve", kSentinel}}, "Keyboard_CC_00_Curve\n");
    row("curve 9 refused", 28, "09", {{"Keyboard_CC_00_Curve", kSentinel}}, "Keyboard_CC_00_Curve\n");
    row("CV out type 134", 446, "86", {{"CV_Out_CV_1_MIDI_Input_Type", "OFF"}});
    row("CV out type 128", 446, "80", {{"CV_Out_CV_1_MIDI_Input_Type", "Pitch CV"}});
    row("CV out type 135 refused", 446, "87", {{"CV_Out_CV_1_MIDI_Input_Type", kSentinel}},
        "CV_Out_CV_1_MIDI_Input_Type\n");
    row("CV in route 0", 427, "00", {{"CV_In_CV_1_MIDI_Output_Device", "Off"}});
    row("CV in route 4 filler", 427, "04", {{"CV_In_CV_1_MIDI_Output_Device", "None"}});
    row("keyboard source 1", 35, "01", {{"Keyboard_CC_00_Source", "Key Velocity"}});
    row("MIDI out 3", 84, "03", {{"Keyboard_Velocity_MIDI_Output_Device", "Disabled"}});
    row("controller route 4 refused", 85, "04", {{"Controller_Global_MIDI_Output_Device", kSentinel}},
        "Controller_Global_MIDI_Output_Device\n");
    row("CV source 3 reads Off", 445, "03", {{"CV_Out_CV_1_MIDI_Input_Device", "Off"}});
    row("CV source 25", 445, "19", {{"CV_Out_CV_1_MIDI_Input_Device", "Track 1 + USB 3 + Exp."}});
    row("CV source 128", 445, "80", {{"CV_Out_CV_1_MIDI_Input_Device", "Clock"}});
    row("gate source 7", 465, "07", {{"CV_Out_Gate_MIDI_Input_Device", "All Tracks"}});
    row("CV source 8 as sent", 445, "08", {{"CV_Out_CV_1_MIDI_Input_Device", "Expander Out"}});
    row("CV source 24 as sent", 463, "18", {{"CV_Out_CV_3_MIDI_Input_Device", "USB 3 + Expander"}});
    row("CV out 1 type 131", 446, "83", {{"CV_Out_CV_1_MIDI_Input_Type", "Pitch Bend CV"}});
    row("CV out 3 type 131, as its selector says", 464, "83", {{"CV_Out_CV_3_MIDI_Input_Type", "Pitch Bend"}});
    row("LED style 1 in the order sent", 25, "01", {{"Globals_LED_Refresh_Style", "All Off"}});
    row("LED style 2 in the order sent", 25, "02", {{"Globals_LED_Refresh_Style", "Control Only"}});
    row("LED style 3 refused", 25, "03", {{"Globals_LED_Refresh_Style", kSentinel}}, "Globals_LED_Refresh_Style\n");
    row("clock byte 0x11", 471, "11", {{"SEQ_clock_source", "Internal"}, {"SEQ_clock_dest", "Expander"}});
    row("clock byte 0x25", 471, "25", {{"SEQ_clock_source", kSentinel}, {"SEQ_clock_dest", "USB 1 + Expander"}},
        "SEQ_clock_source\n");
    row("clock byte 0x72", 471, "72", {{"SEQ_clock_source", "USB Port 1"}, {"SEQ_clock_dest", kSentinel}},
        "SEQ_clock_dest\n");
    // One byte holds two 4-bit fields, with the low nibble for lower and the high nibble for
    // upper: 0xA3 gives lower 3 and upper 10, and 0x5A gives lower 10 and upper 5.
    row("keyboard range 0xA3", 476, "a3", {{"SEQ_KB_lower", 3}, {"SEQ_KB_upper", 10}});
    row("keyboard range 0x5A", 476, "5a", {{"SEQ_KB_lower", 10}, {"SEQ_KB_upper", 5}});
    row("destination 0x43", 485, "43", {{"SEQ_track_1_dest", "Disabled"}, {"SEQ_track_1_midi_ch", "MPE"}});
    row("destination 0x47", 485, "47", {{"SEQ_track_1_dest", "Disabled"}, {"SEQ_track_1_midi_ch", kSentinel}},
        "SEQ_track_1_midi_ch\n");
    row("destination 0x0D", 485, "0d", {{"SEQ_track_1_dest", "Expander"}, {"SEQ_track_1_midi_ch", "ch. 4"}});
    row("track mode 0x41", 477, "41", {{"SEQ_track_1_mode", "Arpeggiator"}, {"SEQ_track_1_poly", "4 voices"}});
    row("track mode 0x60", 477, "60", {{"SEQ_track_1_mode", "Off"}, {"SEQ_track_1_poly", kSentinel}},
        "SEQ_track_1_poly\n");
    row("track mode 5 filler", 497, "15", {{"SEQ_track_3_mode", "Step Sequencer"}, {"SEQ_track_3_poly", "Mono"}});
    row("division 0x21", 479, "21", {{"SEQ_track_1_division", "Half"}, {"SEQ_track_1_dot", "Triplet"}});
    row("division 0x66 refused twice", 489, "66", {{"SEQ_track_2_division", kSentinel}, {"SEQ_track_2_dot", kSentinel}},
        "SEQ_track_2_division\nSEQ_track_2_dot\n");
    row("patterns 0x8A", 478, "8a", {{"SEQ_track_1_arp_pattern", "Brownian"}, {"SEQ_track_1_seq_pattern", "Pat. #8"}});
    row("pattern 11 as sent", 478, "0b", {{"SEQ_track_1_arp_pattern", "Strum"}, {"SEQ_track_1_seq_pattern", "Empty"}});
    row("pattern 0x9C refused twice", 478, "9c",
        {{"SEQ_track_1_arp_pattern", kSentinel}, {"SEQ_track_1_seq_pattern", kSentinel}},
        "SEQ_track_1_arp_pattern\nSEQ_track_1_seq_pattern\n");
    row("struct byte as received", 470, "24", {{"Preset_Struct_is_V2", 36}});
    row("struct byte 0", 470, "00", {{"Preset_Struct_is_V2", 0}});
    row("chain bytes", 481, "2ce000", {{"SEQ_track_1_chain_x", 44}, {"SEQ_track_1_chain_y", 224},
                                       {"SEQ_track_1_chain_z", 0}});
    row("last byte", 506, "f3", {{"SEQ_track_3_transp", 243}});
}

void PresetDecoderTest::decodesFields()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariantMap, expect);
    QFETCH(QString, refused);

    Fixture f;
    // Every expected key starts as the sentinel, so rows expecting kSentinel show that the decoder
    // left the key alone.
    for (auto it = expect.cbegin(); it != expect.cend(); ++it)
        f.library.editBuffer.insert(it.key(), kSentinel);
    QByteArray data = quietData();
    data.replace(at, bytes.size(), bytes);

    // The corrupt-preset dialog is modal; the answerer's timer runs inside the dialog's own event
    // loop and closes it, so the call below returns.
    DialogAnswerer answerer;
    f.codec.slotProcessPreset(presetDump(data));

    QCOMPARE(f.processed.count(), 1);
    for (auto it = expect.cbegin(); it != expect.cend(); ++it) {
        const QVariant got = f.library.editBuffer.value(it.key());
        QVERIFY2(got == it.value() && got.userType() == it.value().userType(),
                 qPrintable(it.key() + ": " + got.toString()));
    }
    // A reply with refused keys shows one dialog, which names each of them on its own line;
    // afterwards the codec's out-of-range flag and key list are cleared.
    QCOMPARE(answerer.shown, refused.isEmpty() ? 0 : 1);
    QCOMPARE(answerer.keys, refused);
    QVERIFY(!f.codec.outOfRangeFound);
    QVERIFY(f.codec.outOfRangeKeys.isEmpty());
}

// Data byte 0 is the slot; a chunk's MSB byte carries bit 7 of its seven data bytes.
void PresetDecoderTest::slotByteAndKeyPositions()
{
    Fixture f;
    QByteArray dump = presetDump(quietData());
    // Bytes 8 to 15 are the first chunk: seven data bytes, then the MSB byte 0x25, whose bits 0, 2
    // and 5 are set. So data byte 0 becomes 0x01 | 0x80 = 0x81 (the slot), byte 2 becomes 0x7F |
    // 0x80 = 0xFF (program change B, off, −1), and byte 5 becomes 0x06 | 0x80 = 0x86
    // (Globals_Gain).
    dump.replace(8, 8, QByteArray::fromHex("0102 7f04 0506 0725"));
    // The second chunk's MSB byte is still 0 from quietData, so 0x33 arrives with bit 7 clear.
    dump[16] = 0x33; // data byte 7 opens the second chunk: Globals_On_Thresh

    f.codec.slotProcessPreset(dump);

    QCOMPARE(f.processed.count(), 1);
    QCOMPARE(f.processed.at(0).at(0).value<uchar>(), uchar(0x81));
    const ParamMap &e = f.library.editBuffer;
    QCOMPARE(e.value("Keyboard_Global_Program_Change_A"), QVariant(2));
    QCOMPARE(e.value("Keyboard_Global_Program_Change_B"), QVariant(-1));
    QCOMPARE(e.value("Keyboard_Global_Program_Change_C"), QVariant(4));
    QCOMPARE(e.value("Keyboard_Global_Program_Change_D"), QVariant(5));
    QCOMPARE(e.value("Globals_Gain"), QVariant(0x86));
    QCOMPARE(e.value("Globals_Off_Thresh"), QVariant(7));
    QCOMPARE(e.value("Globals_On_Thresh"), QVariant(0x33));
}

void PresetDecoderTest::offFieldsReadBackAsMinusOne_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expect");

    // Controller key k starts at data byte 86 + 13k; the bend pad at 411.
    const QStringList keyFields = {"Note_Number", "Pressure_Control_Number", "Tilt_Control_Number",
                                   "Note_Velocity", "Pressure_Return_Value", "Tilt_Return_Value",
                                   "Toggle_Control_Number", "Toggle_Value"};
    // The byte of each field inside a controller key's 13-byte block. Keys 0 and 24 are both
    // covered, so key 24's Note_Number is at 86 + 13 × 24 + 2 = 400. The bend pad takes only the
    // first six fields.
    const QList<int> keyOffsets = {2, 3, 4, 6, 7, 8, 9, 10};
    for (int i = 0; i < keyFields.size(); ++i) {
        for (int k : {0, 24}) {
            const QString key = QString("Controller_Key_%1_%2").arg(k).arg(keyFields.at(i));
            QTest::newRow(qPrintable(key)) << 86 + 13 * k + keyOffsets.at(i) << key << -1;
        }
        if (i < 6) {
            const QString key = "Controller_Bend_Pad_00_" + keyFields.at(i);
            QTest::newRow(qPrintable(key)) << 411 + keyOffsets.at(i) << key << -1;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QString key = QString("Keyboard_Global_Program_Change_%1").arg(QChar('A' + i));
        // Program changes A to D are data bytes 1 to 4, right after the slot byte.
        QTest::newRow(qPrintable(key)) << 1 + i << key << -1;
    }
    // Fields whose editors do not go below 0 keep 255.
    QTest::newRow("toggle return value") << 86 + 11 << "Controller_Key_0_Toggle_Return_Value" << 255;
    QTest::newRow("controller key channel") << 86 + 5 << "Controller_Key_0_Channel" << 255;
    QTest::newRow("layer check box") << 86 << "Controller_Key_0_Controller_Layer_Enable_Disable" << 255;
    QTest::newRow("CV in channel") << 420 << "CV_In_CV_1_Channel" << 255;
    QTest::newRow("swing") << 474 << "SEQ_swing" << 255;
}

void PresetDecoderTest::offFieldsReadBackAsMinusOne()
{
    QFETCH(int, at);
    QFETCH(QString, key);
    QFETCH(int, expect);
    Fixture f;
    QByteArray data = quietData();
    // 0xFF is the byte for "off"; it reads back as −1, or as 255 for the fields listed last in the
    // data.
    data[at] = char(0xFF);
    f.codec.slotProcessPreset(presetDump(data));
    QCOMPARE(f.library.editBuffer.value(key), QVariant(expect));
}

void PresetDecoderTest::inRangeReplyShowsNoDialog()
{
    Fixture f;
    DialogAnswerer answerer;
    f.codec.slotProcessPreset(presetDump(quietData()));
    QCOMPARE(f.processed.count(), 1);
    QCOMPARE(answerer.shown, 0);
    // A reply with nothing out of range fills every key of the codec's wire order.
    for (const QString &key : f.codec.presetKeyOrder)
        QVERIFY2(f.library.editBuffer.contains(key), qPrintable(key));
}

// Three refused values: one dialog, after the refresh signal, naming the three keys.
void PresetDecoderTest::outOfRangeKeysListedOnceAfterRefresh()
{
    Fixture f;
    // These earlier values must survive, because the reply's bytes for them are refused.
    f.library.editBuffer.insert("Keyboard_Velocity_Curve", "Sine");
    f.library.editBuffer.insert("SEQ_clock_source", "Auto");
    QByteArray data = quietData();
    data[78] = 9;      // Keyboard_Velocity_Curve
    data[471] = 0x06;  // SEQ_clock_source 6
    data[497] = 0x09;  // SEQ_track_3_mode 9
    int processedWhenShown = -1;
    // Records how many presets had been processed when the dialog opened; 1 shows that
    // signalPresetProcessed is emitted before the dialog appears.
    DialogAnswerer answerer([&] { processedWhenShown = f.processed.count(); });

    f.codec.slotProcessSysEx(presetDump(data));

    QCOMPARE(answerer.shown, 1);
    QCOMPARE(processedWhenShown, 1);
    QCOMPARE(answerer.keys, QString("Keyboard_Velocity_Curve\nSEQ_clock_source\nSEQ_track_3_mode\n"));
    QCOMPARE(answerer.message, QString("Error: Corrupt or Invalid Velkora 2.0 Preset Data!\nWe recommend you load "
                                       "the factory default\n presets and send them to your Velkora preset slots."));
    QCOMPARE(answerer.size, QSize(500, 200));
    QVERIFY(answerer.flags & Qt::FramelessWindowHint);
    QCOMPARE(answerer.buttonGeometry, QRect(215, 162, 70, 28));
    QCOMPARE(f.library.editBuffer.value("Keyboard_Velocity_Curve"), QVariant("Sine"));
    QCOMPARE(f.library.editBuffer.value("SEQ_clock_source"), QVariant("Auto"));
    // Byte 471 also carries the clock destination, whose half of 0x06 is in range, so that key is
    // written even though the source is refused.
    QCOMPARE(f.library.editBuffer.value("SEQ_clock_dest"), QVariant("USB 1"));
    QVERIFY(!f.codec.outOfRangeFound);
    QVERIFY(f.codec.outOfRangeKeys.isEmpty());

    // The next reply starts with an empty list.
    data[78] = 0;
    data[471] = 0;
    // SEQ_track_3_mode is still 9, so the next reply opens a second dialog naming only that key.
    f.codec.slotProcessSysEx(presetDump(data));
    QCOMPARE(answerer.shown, 2);
    QCOMPARE(answerer.keys, QString("SEQ_track_3_mode\n"));
}

void PresetDecoderTest::keysOutsideWireOrderUntouched()
{
    Fixture f;
    // None of these keys is in the wire order, so decoding a reply must not overwrite or remove
    // them.
    f.library.editBuffer.insert("Preset_Name", "My Preset");
    f.library.editBuffer.insert("SEQ_track_1_chain", "ABCD");
    f.library.editBuffer.insert("Keyboard_Global_Pitch_Bend_Range", 48);
    f.codec.slotProcessPreset(presetDump(quietData()));
    QCOMPARE(f.library.editBuffer.value("Preset_Name"), QVariant("My Preset"));
    QCOMPARE(f.library.editBuffer.value("SEQ_track_1_chain"), QVariant("ABCD"));
    QCOMPARE(f.library.editBuffer.value("Keyboard_Global_Pitch_Bend_Range"), QVariant(48));
}

namespace {

// How a key's value may vary on the wire, from the tables: its choice texts, or its number range.
struct KeyRange
{
    // One entry per key the encoder sends from the preset.
    QString key;
    QStringList texts; // empty for a number
    int min = 0;
    int max = 255;
};

QVector<KeyRange> travellingKeys()
{
    const QStringList &order = SysExTables::presetKeyOrder();
    const QMap<QString, QVariant> &tags = SysExTables::paramTypeMap();
    // Any key tagged CV_Out_Source may take any text the source table gives for some byte from 0
    // to 255, duplicates removed.
    QStringList sources;
    for (int b = 0; b < 256; ++b)
        sources << SysExTables::cvOutSourceText(b);
    sources.removeDuplicates();

    QVector<KeyRange> keys;
    for (const QString &key : order) {
        // Sent as fixed bytes whatever the preset holds.
        if (key == QLatin1String("Preset_Struct_is_V2") || key.contains(QLatin1String("_chain_")))
            continue;
        KeyRange r{key, {}, 0, 255};
        const QString tag = tags.value(key).toString();
        // A choice key may hold the texts of its list, plus any text the tables give for bytes
        // past the list's end, up to 255.
        if (const QStringList *list = SysExTables::itemListForKey(key)) {
            r.texts = *list;
            r.texts.removeDuplicates();
            for (int b = int(list->size()); b < 256; ++b)
                if (!SysExTables::choiceTextPastList(key, b).isEmpty())
                    r.texts << SysExTables::choiceTextPastList(key, b);
            if (tag == QLatin1String("CV_MIDI_Out"))
                r.texts.removeAll(QStringLiteral("None")); // a filler; see the exception row
        } else if (tag == QLatin1String("CV_Out_Source")) {
            r.texts = sources;
        } else if (tag == QLatin1String("signed char")) {
            r = {key, {}, -128, 127};
        } else if (tag == QLatin1String("signed int")) {
            r = {key, {}, -32768, 32767};
        } else if (tag == QLatin1String("16b_int")) {
            r = {key, {}, 0, 65535};
        } else if (key == QLatin1String("SEQ_KB_lower") || key == QLatin1String("SEQ_KB_upper")) {
            r = {key, {}, 0, 15};
        } else if (key.startsWith(QLatin1String("Keyboard_Global_Program_Change"))) {
            r = {key, {}, -1, 254};
        } else if (key.startsWith(QLatin1String("Controller_")) && !key.endsWith(QLatin1String("_Channel"))
                   && !key.endsWith(QLatin1String("_Toggle_Return_Value")) && tag == QLatin1String("char")) {
            r = {key, {}, -1, 127}; // the editor's "off", "var" and "latch" at -1
        }
        keys.append(r);
    }
    return keys;
}

} // namespace

void PresetDecoderTest::roundTrip_data()
{
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<QVariantMap>("readBack"); // where it differs from what was sent

    // Every choice of every key: preset j takes choice j (mod the key's count) of each key,
    // and numbers spread over each key's whole range, both ends included.
    const QVector<KeyRange> keys = travellingKeys();
    // Rows run to the largest choice count, so the key with the most choices shows each of them
    // once, and keys with fewer choices wrap around.
    int presets = 0;
    for (const KeyRange &k : keys)
        presets = qMax(presets, int(k.texts.size()));
    for (int j = 0; j < presets; ++j) {
        QVariantMap preset;
        for (int i = 0; i < keys.size(); ++i) {
            const KeyRange &k = keys.at(i);
            if (!k.texts.isEmpty()) {
                preset.insert(k.key, k.texts.at(j % k.texts.size()));
            } else {
                const qint64 span = qint64(k.max) - k.min + 1;
                // j = 0 takes the minimum and j = 1 the maximum. Later rows spread values with two
                // primes, offset by the key's index so that neighbouring keys differ, and work in
                // 64 bits. For SEQ_tempo, whose span is 65536, row 0 sends 0 and row 1 sends
                // 65535.
                const qint64 step = j == 0 ? 0 : j == 1 ? span - 1 : (qint64(j) * 7919 + i * 104729) % span;
                preset.insert(k.key, int(k.min + step));
            }
        }
        // An empty readBack map means every key must come back exactly as sent.
        QTest::addRow("choice %d", j) << preset << QVariantMap();
    }

    // Hand-picked values already seen in decodesFields, sent through the whole round trip.
    QVariantMap examples;
    examples.insert("Globals_Gain", 250);
    examples.insert("Keyboard_Velocity_Gain", 250);
    examples.insert("Keyboard_CC_00_Gain", -100);
    examples.insert("Keyboard_Global_Transpose", -12);
    examples.insert("Keyboard_Global_Program_Change_A", -1);
    examples.insert("SEQ_clock_source", "USB Port 1");
    examples.insert("SEQ_clock_dest", "Expander");
    examples.insert("SEQ_track_1_dest", "Expander");
    examples.insert("SEQ_track_1_midi_ch", "ch. 4");
    examples.insert("SEQ_tempo", 120);
    examples.insert("Globals_LED_Refresh_Style", "Control Only");
    examples.insert("CV_Out_CV_1_MIDI_Input_Device", "USB 3 + Expander");
    examples.insert("CV_Out_CV_2_MIDI_Input_Device", "Expander Out");
    QTest::newRow("examples") << examples << QVariantMap();

    PresetManager library;
    QVariantMap defaults;
    // The library's defaults, limited to the keys that travel in a preset.
    for (const KeyRange &k : keys)
        if (library.defaultParamMap.contains(k.key))
            defaults.insert(k.key, library.defaultParamMap.value(k.key));
    QTest::newRow("defaults") << defaults << QVariantMap();

    // "None" names the CV input routes 3 and 4, which no selector offers and which have no byte
    // of their own to go back as; it goes out as 0, as it always has, and reads back "Off".
    QTest::newRow("CV input route filler") << QVariantMap{{"CV_In_CV_2_MIDI_Output_Device", "None"}}
                                           << QVariantMap{{"CV_In_CV_2_MIDI_Output_Device", "Off"}};
}

// A preset sent to the device and read back from it is the same preset.
void PresetDecoderTest::roundTrip()
{
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, readBack);
    Fixture sender;
    QSignalSpy encoded(&sender.codec, SIGNAL(signalEncodedPreset(QByteArray)));
    // Slot 99 must come back through signalPresetProcessed.
    sender.codec.slotSysExEncodePreset(preset, 99);
    QCOMPARE(encoded.count(), 1);
    const QByteArray message = encoded.at(0).at(0).toByteArray();
    QCOMPARE(message.size(), 601);

    // A separate fixture receives the reply, so nothing reaches the edit buffer except through the
    // wire bytes.
    Fixture receiver;
    DialogAnswerer answerer;
    receiver.codec.slotProcessSysEx(dumpFromPresetMessage(message));

    QCOMPARE(answerer.shown, 0);
    QCOMPARE(receiver.processed.count(), 1);
    QCOMPARE(receiver.processed.at(0).at(0).value<uchar>(), uchar(99));
    const ParamMap &back = receiver.library.editBuffer;
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        // readBack overrides what is expected for its keys; every other key must return exactly as
        // sent, with the same variant type, so a numeric value that comes back as a string fails.
        const QVariant expected = readBack.value(it.key(), it.value());
        const QVariant got = back.value(it.key());
        QVERIFY2(got == expected && got.userType() == expected.userType(),
                 qPrintable(QString("%1: sent %2, read %3").arg(it.key(), it.value().toString(), got.toString())));
    }
    // Fixed on the way out whatever the preset holds.
    QCOMPARE(back.value("Preset_Struct_is_V2"), QVariant(36));
    // All three tracks get the same fixed chain bytes, 0x2C, 0xE0 and 0x00.
    for (int t = 1; t <= 3; ++t) {
        QCOMPARE(back.value(QString("SEQ_track_%1_chain_x").arg(t)), QVariant(0x2C));
        QCOMPARE(back.value(QString("SEQ_track_%1_chain_y").arg(t)), QVariant(0xE0));
        QCOMPARE(back.value(QString("SEQ_track_%1_chain_z").arg(t)), QVariant(0x00));
    }
}

// Check boxes the editor holds as booleans travel as 0 or 1 and come back as those integers.
void PresetDecoderTest::checkBoxesComeBackAsIntegers()
{
    Fixture sender;
    QSignalSpy encoded(&sender.codec, SIGNAL(signalEncodedPreset(QByteArray)));
    QVariantMap preset;
    preset.insert("Keyboard_Global_Velocity_Active", true);
    preset.insert("Controller_Key_7_Toggle_On_Off", true);
    preset.insert("Controller_Key_8_Toggle_On_Off", false);
    // Any slot number goes through; 2 is checked on the receiving side.
    sender.codec.slotSysExEncodePreset(preset, 2);

    Fixture receiver;
    receiver.codec.slotProcessSysEx(dumpFromPresetMessage(encoded.at(0).at(0).toByteArray()));
    QCOMPARE(receiver.processed.at(0).at(0).value<uchar>(), uchar(2));
    QCOMPARE(receiver.library.editBuffer.value("Keyboard_Global_Velocity_Active"), QVariant(1));
    QCOMPARE(receiver.library.editBuffer.value("Controller_Key_7_Toggle_On_Off"), QVariant(1));
    QCOMPARE(receiver.library.editBuffer.value("Controller_Key_8_Toggle_On_Off"), QVariant(0));
}

VELKORA_TEST_MAIN(PresetDecoderTest)
#include "tst_presetdecoder.moc"
