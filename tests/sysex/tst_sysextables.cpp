// The codec's fixed tables: key order, type tags, text map, item lists and the per-key choices.
#include "sysexencdecode.h"
#include "sysextables.h"
#include "testsupport.h"

#include <QSet>

namespace {

// "signed int" and "16b_int" take two bytes; every other single tag takes one. The callers handle
// the paired right and left tags themselves.
int widthOfTag(const QString &tag)
{
    return (tag == "signed int" || tag == "16b_int") ? 2 : 1;
}

// Data byte (1-based after the slot byte) of every key, walked from the tags alone.
QHash<QString, int> dataPositions()
{
    // The walk uses only the key order and the tags, so it checks the two tables against each
    // other without the codec.
    const QStringList &keys = SysExTables::presetKeyOrder();
    const auto &tags = SysExTables::paramTypeMap();
    QHash<QString, int> pos;
    // Starts at 1 because data byte 0 is the slot byte.
    int d = 1;
    for (int i = 0; i < keys.size(); ++i) {
        const QString tag = tags.value(keys.at(i)).toString();
        pos.insert(keys.at(i), d);
        // A right-tagged key and the key after it share one byte, so both get position d, the
        // partner is skipped, and d moves on by one. For example, SEQ_track_1_mode and
        // SEQ_track_1_poly both land on 477.
        if (tag == "bs44right" || tag == "bs26right") {
            pos.insert(keys.at(i + 1), d);
            ++i;
            d += 1;
        } else {
            d += widthOfTag(tag);
        }
    }
    // The position after the last key, which gives the total number of data bytes including the
    // slot byte.
    pos.insert(QStringLiteral("<end>"), d);
    return pos;
}

} // namespace

class TestSysExTables : public QObject
{
    Q_OBJECT

private slots:
    void keyOrder_data();
    void keyOrder();
    void keyOrderIsDistinctAndTagged();
    void dataPosition_data();
    void dataPosition();
    void tagCounts_data();
    void tagCounts();
    void tagOfKey_data();
    void tagOfKey();
    void sharedBytesComeInPairs();
    void sixteenBitKeys();
    void textValueMap_data();
    void textValueMap();
    void itemLists_data();
    void itemLists();
    void mendedChoices_data();
    void mendedChoices();
    void noOtherChoiceDeviatesFromTheMap();
    void cvOutSourceText_data();
    void cvOutSourceText();
    void codecHoldsTheTables();
};

void TestSysExTables::keyOrder_data()
{
    // Spot checks at fixed indices pin the order across every block, from the keyboard globals to
    // the sequencer tracks.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::newRow("first") << 0 << "Keyboard_Global_Program_Change_A";
    QTest::newRow("globals gain") << 4 << "Globals_Gain";
    QTest::newRow("led refresh among keyboard globals") << 24 << "Globals_LED_Refresh_Style";
    QTest::newRow("controller output") << 77 << "Controller_Global_MIDI_Output_Device";
    QTest::newRow("last controller key") << 402 << "Controller_Key_24_Toggle_On_Off";
    QTest::newRow("bend pad end") << 411 << "Controller_Bend_Pad_00_Tilt_Return_Value";
    QTest::newRow("cv in 1") << 412 << "CV_In_CV_1_Channel";
    QTest::newRow("gate device before channel") << 452 << "CV_Out_Gate_MIDI_Input_Device";
    QTest::newRow("last sent one by one") << 456 << "CV_Gate_S_Trig";
    QTest::newRow("block length") << 457 << "Preset_Struct_is_V2";
    QTest::newRow("tempo") << 460 << "SEQ_tempo";
    QTest::newRow("track 2 mode") << 479 << "SEQ_track_2_mode";
    QTest::newRow("last") << 506 << "SEQ_track_3_transp";
}

void TestSysExTables::keyOrder()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    // value() gives an empty string for an index out of range, so a shorter list fails the
    // comparison instead of crashing.
    QCOMPARE(SysExTables::presetKeyOrder().value(index), key);
}

void TestSysExTables::keyOrderIsDistinctAndTagged()
{
    const QStringList &keys = SysExTables::presetKeyOrder();
    // 507 entries and 507 distinct ones mean no key appears twice.
    QCOMPARE(keys.size(), 507);
    const QSet<QString> distinct(keys.begin(), keys.end());
    QCOMPARE(distinct.size(), 507);
    const QStringList tagged = SysExTables::paramTypeMap().keys();
    // The tag map's keys must be exactly the key order's set: no key without a tag and no tag
    // without a key.
    QCOMPARE(QSet<QString>(tagged.begin(), tagged.end()), distinct);
}

void TestSysExTables::dataPosition_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("dataByte");
    // Worked spacing: keys 0 to 27 take one byte each, so the gain lands at 1 + 28 = 29, and as a
    // two-byte signed int it pushes the max to 31.
    QTest::newRow("cc 00 gain") << "Keyboard_CC_00_Gain" << 29;
    QTest::newRow("cc 00 max after gain") << "Keyboard_CC_00_Max" << 31;
    QTest::newRow("velocity output") << "Keyboard_Velocity_MIDI_Output_Device" << 84;
    QTest::newRow("key 0 first field") << "Controller_Key_0_Controller_Layer_Enable_Disable" << 86;
    QTest::newRow("key 24 last field") << "Controller_Key_24_Toggle_On_Off" << 410;
    QTest::newRow("cv in 1 channel") << "CV_In_CV_1_Channel" << 420;
    QTest::newRow("cv out 3 gain") << "CV_Out_CV_3_Gain" << 458;
    QTest::newRow("s-trig") << "CV_Gate_S_Trig" << 469;
    QTest::newRow("block length") << "Preset_Struct_is_V2" << 470;
    QTest::newRow("tempo") << "SEQ_tempo" << 472;
    QTest::newRow("track 1 mode") << "SEQ_track_1_mode" << 477;
    QTest::newRow("track 1 poly shares the byte") << "SEQ_track_1_poly" << 477;
    // The channel shares its byte with the destination key just before it, as every right and left
    // pair does.
    QTest::newRow("track 1 channel shares dest") << "SEQ_track_1_midi_ch" << 485;
    QTest::newRow("last") << "SEQ_track_3_transp" << 506;
    // The last key sits at 506 and takes one byte, so the walk ends at 507, the slot byte plus 506
    // bytes of values.
    QTest::newRow("everything") << "<end>" << 507;
}

void TestSysExTables::dataPosition()
{
    QFETCH(QString, key);
    QFETCH(int, dataByte);
    QCOMPARE(dataPositions().value(key, -1), dataByte);
}

void TestSysExTables::tagCounts_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("count");
    const QList<QPair<QString, int>> counts = {
        {"char", 332},       {"Checkbox", 80},      {"signed char", 13},     {"signed int", 12},
        {"16b_int", 1},      {"Curve", 12},         {"CV_Out_Type", 3},      {"CV_Scaling", 1},
        {"KB_Source", 6},    {"LED_Refresh", 1},    {"Key_Priority", 1},     {"CV_Clock_Modes", 1},
        {"CV_Clock_Divisions", 1}, {"MIDI_Out", 8}, {"CV_MIDI_Out", 2},      {"Toggle_Modes", 1},
        {"CV_Out_Source", 4}, {"bs44right", 11},    {"bs44left", 11},        {"bs26right", 3},
        {"bs26left", 3},
    };
    int total = 0;
    for (const auto &c : counts) {
        QTest::newRow(qPrintable(c.first)) << c.first << c.second;
        total += c.second;
    }
    // The counts add up to the 507 keys, and each row checks its own count exactly, so no key
    // carries a tag missing from this list. In bytes, the 13 two-byte keys add 13 and the 14
    // shared pairs save 14, so 507 keys fill 506 bytes.
    QCOMPARE(total, 507);
}

void TestSysExTables::tagCounts()
{
    QFETCH(QString, tag);
    QFETCH(int, count);
    int n = 0;
    // Counts the tag values themselves, whatever keys they belong to.
    for (const QVariant &t : SysExTables::paramTypeMap())
        n += t.toString() == tag ? 1 : 0;
    QCOMPARE(n, count);
}

void TestSysExTables::tagOfKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tag");
    // Rows cover each tag family and the edge keys of each block; the offset and transpose keys
    // are one-byte signed chars, unlike the two-byte CC gains.
    QTest::newRow("program change") << "Keyboard_Global_Program_Change_A" << "char";
    QTest::newRow("globals gain") << "Globals_Gain" << "char";
    QTest::newRow("mode") << "Keyboard_Global_Mode" << "Toggle_Modes";
    QTest::newRow("led mode") << "Keyboard_Global_LED_Mode" << "Checkbox";
    QTest::newRow("transpose") << "Keyboard_Global_Transpose" << "signed char";
    QTest::newRow("cc gain") << "Keyboard_CC_00_Gain" << "signed int";
    QTest::newRow("cv offset") << "CV_Out_CV_3_Offset" << "signed char";
    QTest::newRow("toggle on off") << "Controller_Key_24_Toggle_On_Off" << "Checkbox";
    QTest::newRow("bend pad tilt return") << "Controller_Bend_Pad_00_Tilt_Return_Value" << "char";
    QTest::newRow("cv in output") << "CV_In_CV_2_MIDI_Output_Device" << "CV_MIDI_Out";
    QTest::newRow("kb output") << "Keyboard_Velocity_MIDI_Output_Device" << "MIDI_Out";
    QTest::newRow("kb source") << "Keyboard_Poly_Aftertouch_Source" << "KB_Source";
    QTest::newRow("gate source") << "CV_Out_Gate_MIDI_Input_Device" << "CV_Out_Source";
    QTest::newRow("cv type") << "CV_Out_CV_2_MIDI_Input_Type" << "CV_Out_Type";
    QTest::newRow("cc number") << "CV_In_CV_1_CC_Number" << "char";
    QTest::newRow("block length") << "Preset_Struct_is_V2" << "char";
    QTest::newRow("tempo") << "SEQ_tempo" << "16b_int";
    QTest::newRow("divide") << "SEQ_CV_Clock_Divide" << "CV_Clock_Divisions";
    QTest::newRow("kb upper") << "SEQ_KB_upper" << "bs44left";
    QTest::newRow("track dot") << "SEQ_track_2_dot" << "bs44left";
    QTest::newRow("track channel") << "SEQ_track_3_midi_ch" << "bs26left";
    QTest::newRow("track chain") << "SEQ_track_1_chain_y" << "char";
    QTest::newRow("track transpose") << "SEQ_track_3_transp" << "char";
}

void TestSysExTables::tagOfKey()
{
    QFETCH(QString, key);
    QFETCH(QString, tag);
    QCOMPARE(SysExTables::paramTypeMap().value(key).toString(), tag);
}

void TestSysExTables::sharedBytesComeInPairs()
{
    // Checks the same pairing the position walk assumes, and that the byte total agrees with it.
    const QStringList &keys = SysExTables::presetKeyOrder();
    const auto &tags = SysExTables::paramTypeMap();
    int bytes = 0;
    for (int i = 0; i < keys.size(); ++i) {
        const QString tag = tags.value(keys.at(i)).toString();
        // A left tag reached at the top of the loop had no right tag just before it, because a
        // paired left is always skipped by ++i.
        if (tag.endsWith("left"))
            QFAIL(qPrintable("unpaired " + keys.at(i)));
        if (tag.endsWith("right")) {
            // value(i + 1) gives an empty string past the end, so a right tag on the last key
            // fails here instead of reading out of range.
            const QString partner = tags.value(keys.value(i + 1)).toString();
            QCOMPARE(partner, QString(tag).replace("right", "left"));
            ++i;
        }
        // After the pair has been skipped, tag still holds the right tag, so the pair adds one
        // byte.
        bytes += tag.endsWith("right") ? 1 : widthOfTag(tag);
    }
    // 506, matching the walk's end of 507 minus the slot byte.
    QCOMPARE(bytes, 506);
}

void TestSysExTables::sixteenBitKeys()
{
    QList<int> wide;
    for (int i = 0; i < 507; ++i) {
        if (SysExTables::isSixteenBitKey(i))
            wide << i;
    }
    // Twelve indices, each tagged "signed int", and the tag count for "signed int" is also 12. So
    // the check picks out exactly those keys, and SEQ_tempo, the single 16b_int key at index 460,
    // is not among them.
    QCOMPARE(wide, (QList<int>{28, 36, 44, 51, 58, 65, 72, 414, 422, 430, 438, 446}));
    for (int i : wide)
        QCOMPARE(SysExTables::paramTypeMap().value(SysExTables::presetKeyOrder().at(i)).toString(),
                 QStringLiteral("signed int"));
}

void TestSysExTables::textValueMap_data()
{
    QTest::addColumn<QString>("text");
    // A row with -1 must be absent from the map.
    QTest::addColumn<int>("byte"); // -1: not a key
    QTest::newRow("CC#000") << "CC#000" << 0;
    QTest::newRow("CC#064") << "CC#064" << 64;
    QTest::newRow("CC#127") << "CC#127" << 127;
    // Only three-digit CC texts are keys, so "CC#64" and "CC#128" are absent.
    QTest::newRow("CC#64") << "CC#64" << -1;
    QTest::newRow("CC#128") << "CC#128" << -1;
    QTest::newRow("ch. 1") << "ch. 1" << 0;
    QTest::newRow("ch. 16") << "ch. 16" << 15;
    QTest::newRow("MPE") << "MPE" << 16;
    QTest::newRow("ch. 0") << "ch. 0" << -1;
    QTest::newRow("ch. 17") << "ch. 17" << -1;
    QTest::newRow("Off") << "Off" << 0;
    // Lookups are case-sensitive: "Off", "OFF" and "off" give 0, 134 and no entry.
    QTest::newRow("OFF") << "OFF" << 134;
    QTest::newRow("off") << "off" << -1;
    QTest::newRow("Clock") << "Clock" << 128;
    QTest::newRow("Gate CV") << "Gate CV" << 133;
    QTest::newRow("Step Sequencer") << "Step Sequencer" << 3;
    QTest::newRow("Control Only") << "Control Only" << 2;
    QTest::newRow("All Off") << "All Off" << 1;
    QTest::newRow("USB 3 + Exp.") << "USB 3 + Exp." << 24;
    QTest::newRow("USB 3 + Expander") << "USB 3 + Expander" << 5;
    QTest::newRow("divide 1") << "1" << 0;
    QTest::newRow("divide 24") << "24" << 3;
    // "4" and "12" are absent while "1" and "24" map to 0 and 3.
    QTest::newRow("4") << "4" << -1;
    QTest::newRow("12") << "12" << -1;
    QTest::newRow("Pat. #8") << "Pat. #8" << 8;
    QTest::newRow("Empty") << "Empty" << 0;
    QTest::newRow("Strum") << "Strum" << 11;
    QTest::newRow("4 voices") << "4 voices" << 4;
    QTest::newRow("true") << "true" << 1;
    QTest::newRow("empty text") << "" << -1;
}

void TestSysExTables::textValueMap()
{
    QFETCH(QString, text);
    QFETCH(int, byte);
    const auto &map = SysExTables::textValueMap();
    QCOMPARE(map.size(), 248);
    QCOMPARE(map.contains(text), byte >= 0);
    // value() falls back to 0 for absent texts, so absent rows also check that the fallback is 0.
    QCOMPARE(int(map.value(text, 0)), qMax(byte, 0));
}

void TestSysExTables::itemLists_data()
{
    const SysExTables::ItemLists &l = SysExTables::itemLists();
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // Each row gives a list's size and one entry, often the last one or a filler.
    QTest::newRow("curve") << l.curveList << 8 << 7 << "Custom 2";
    QTest::newRow("cv type cc") << l.cvOutTypeList << 135 << 127 << "CC#127";
    QTest::newRow("cv type off") << l.cvOutTypeList << 135 << 134 << "OFF";
    QTest::newRow("cv type pitch bend") << l.cvOutTypeList << 135 << 131 << "Pitch Bend CV";
    QTest::newRow("cv 3 type pitch bend") << l.cvOut3TypeList << 135 << 131 << "Pitch Bend";
    QTest::newRow("scaling") << l.cvScalingList << 3 << 2 << "Hz/Volt";
    QTest::newRow("kb source") << l.kbSourceList << 9 << 1 << "Key Velocity";
    QTest::newRow("led 1, as the device has it") << l.ledRefreshList << 3 << 1 << "All Off";
    QTest::newRow("led 2, as the device has it") << l.ledRefreshList << 3 << 2 << "Control Only";
    QTest::newRow("key priority") << l.keyPriorityList << 4 << 3 << "Lowest";
    QTest::newRow("cv clock mode") << l.cvClockModeList << 3 << 0 << "OR";
    QTest::newRow("cv clock divide") << l.cvClockDivisionList << 4 << 3 << "24";
    QTest::newRow("midi out") << l.midiOutList << 4 << 3 << "Disabled";
    QTest::newRow("cv midi out off") << l.cvMidiOutList << 6 << 0 << "Off";
    QTest::newRow("cv midi out filler") << l.cvMidiOutList << 6 << 4 << "None";
    QTest::newRow("cv midi out") << l.cvMidiOutList << 6 << 5 << "USB 3 + Expander";
    QTest::newRow("channel") << l.midiChannelList << 17 << 15 << "ch. 16";
    QTest::newRow("mpe") << l.midiChannelList << 17 << 16 << "MPE";
    QTest::newRow("toggle") << l.toggleModeList << 3 << 2 << "Legato";
    QTest::newRow("clock source") << l.clockSourceList << 5 << 4 << "CV In 1&2";
    QTest::newRow("track mode filler") << l.trackModeList << 6 << 5 << "Step Sequencer";
    QTest::newRow("poly") << l.trackPolyList << 5 << 4 << "4 voices";
    QTest::newRow("arp") << l.arpPatternList << 11 << 10 << "Brownian";
    QTest::newRow("seq pattern") << l.seqPatternList << 9 << 8 << "Pat. #8";
    QTest::newRow("division") << l.divisionList << 6 << 5 << "32nd";
    QTest::newRow("dot filler") << l.dotList << 6 << 3 << "No Dot";

    const int total = l.curveList.size() + l.cvOutTypeList.size() + l.cvScalingList.size()
                      + l.kbSourceList.size() + l.ledRefreshList.size() + l.keyPriorityList.size()
                      + l.cvClockModeList.size() + l.cvClockDivisionList.size() + l.midiOutList.size()
                      + l.cvMidiOutList.size() + l.midiChannelList.size() + l.toggleModeList.size()
                      + l.clockSourceList.size() + l.trackModeList.size() + l.trackPolyList.size()
                      + l.arpPatternList.size() + l.seqPatternList.size() + l.divisionList.size()
                      + l.dotList.size();
    // 247 entries across all lists; the text map's 248 is checked on its own and not derived from
    // this total.
    QCOMPARE(total, 247);
}

void TestSysExTables::itemLists()
{
    QFETCH(QStringList, list);
    QFETCH(int, size);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(list.size(), size);
    // value() gives an empty string past the end, so a wrong index fails the comparison without
    // crashing.
    QCOMPARE(list.value(index), text);
}

// Every entry where a key sends another byte than the flat map gave it: key, text, byte before,
// byte after.
void TestSysExTables::mendedChoices_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Six source keys where the flat map gives "Key Velocity" 0 and the key sends 1.
    for (const char *src : {"Keyboard_CC_00_Source", "Keyboard_CC_01_Source", "Keyboard_CC_02_Source",
                            "Keyboard_Channel_Pressure_Source", "Keyboard_Pitch_Bend_Source",
                            "Keyboard_Poly_Aftertouch_Source"})
        QTest::newRow(src) << src << "Key Velocity" << 0 << 1;
    // Four poly texts for each of the three tracks.
    for (int t = 1; t <= 3; ++t) {
        const QString poly = QStringLiteral("SEQ_track_%1_poly").arg(t);
        QTest::addRow("%s Disabled", qPrintable(poly)) << poly << "Disabled" << 3 << 0;
        QTest::addRow("%s 2 Voices", qPrintable(poly)) << poly << "2 Voices" << 0 << 2;
        QTest::addRow("%s 3 Voices", qPrintable(poly)) << poly << "3 Voices" << 0 << 3;
        QTest::addRow("%s 4 Voices", qPrintable(poly)) << poly << "4 Voices" << 0 << 4;
    }
    // Two type texts for each of the three CV outputs, 131 and 134 matching their places in the CV
    // type lists.
    for (int n = 1; n <= 3; ++n) {
        const QString type = QStringLiteral("CV_Out_CV_%1_MIDI_Input_Type").arg(n);
        QTest::addRow("%s Pitch Bend", qPrintable(type)) << type << "Pitch Bend" << 0 << 131;
        QTest::addRow("%s Off", qPrintable(type)) << type << "Off" << 0 << 134;
    }
    // Four device texts for each of the four CV and gate inputs; the spelling without a space
    // before "Expander" also yields 24.
    for (const char *src : {"CV_Out_CV_1_MIDI_Input_Device", "CV_Out_CV_2_MIDI_Input_Device",
                            "CV_Out_CV_3_MIDI_Input_Device", "CV_Out_Gate_MIDI_Input_Device"}) {
        QTest::addRow("%s Expander", src) << src << "Expander" << 1 << 8;
        QTest::addRow("%s USB 3 + Expander", src) << src << "USB 3 + Expander" << 5 << 24;
        QTest::addRow("%s USB 3+ Expander", src) << src << "USB 3+ Expander" << 0 << 24;
        QTest::addRow("%s All", src) << src << "All" << 0 << 31;
    }
}

void TestSysExTables::mendedChoices()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, before);
    QFETCH(int, after);
    // Also pins the flat map's own byte, so a change to the map shows up here as well.
    QCOMPARE(int(SysExTables::textValueMap().value(text, 0)), before);
    // 0xEE is none of the expected bytes, so a choiceByte that returns true without writing fails
    // the comparison.
    uchar byte = 0xEE;
    QVERIFY(SysExTables::choiceByte(key, text, &byte));
    QCOMPARE(int(byte), after);
}

// Apart from the mended entries, every text a key sends goes out as the flat map always sent it.
void TestSysExTables::noOtherChoiceDeviatesFromTheMap()
{
    const QStringList &keys = SysExTables::presetKeyOrder();
    const auto &map = SysExTables::textValueMap();
    const QStringList mendedTexts = {"Key Velocity", "Disabled", "2 Voices", "3 Voices", "4 Voices",
                                     "Pitch Bend", "Off", "Expander", "USB 3 + Expander",
                                     "USB 3+ Expander", "All"};
    const QStringList mapTexts = map.keys();
    // Candidates are every map text plus the mended ones, since some of those may not be in the
    // map.
    QSet<QString> candidates(mapTexts.begin(), mapTexts.end());
    candidates += QSet<QString>(mendedTexts.begin(), mendedTexts.end());
    int deviations = 0;
    for (const QString &key : keys) {
        for (const QString &text : qAsConst(candidates)) {
            uchar byte = 0;
            if (!SysExTables::choiceByte(key, text, &byte))
                continue;
            // A deviation is any byte sent for a text that the map lacks or maps to another byte.
            if (!map.contains(text) || map.value(text) != byte) {
                ++deviations;
                QVERIFY2(mendedTexts.contains(text), qPrintable(key + " \"" + text + "\""));
            }
        }
    }
    // 6 + 12 + 6 + 16 = 40, the row count of mendedChoices_data, so each listed mending occurs and
    // nothing else deviates.
    QCOMPARE(deviations, 6 + 3 * 4 + 3 * 2 + 4 * 4);
}

void TestSysExTables::cvOutSourceText_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Off";
    QTest::newRow("1") << 1 << "Track 1";
    QTest::newRow("4") << 4 << "Track 3";
    QTest::newRow("7") << 7 << "All Tracks";
    QTest::newRow("8") << 8 << "Expander Out";
    QTest::newRow("16") << 16 << "USB Port 3";
    QTest::newRow("24") << 24 << "USB 3 + Expander";
    QTest::newRow("25") << 25 << "Track 1 + USB 3 + Exp.";
    QTest::newRow("31") << 31 << "All Tracks + USB 3 + Exp.";
    QTest::newRow("128") << 128 << "Clock";
    // Bytes with no name, such as 3 and 255, fall back to "Off" just as 0 does.
    QTest::newRow("3 has no name") << 3 << "Off";
    QTest::newRow("255 has no name") << 255 << "Off";
}

void TestSysExTables::cvOutSourceText()
{
    QFETCH(int, byte);
    QFETCH(QString, text);
    QCOMPARE(SysExTables::cvOutSourceText(byte), text);
}

void TestSysExTables::codecHoldsTheTables()
{
    SysExEncDecode codec;
    // The codec's own copies must equal the shared tables.
    QCOMPARE(codec.presetKeyOrder, SysExTables::presetKeyOrder());
    QCOMPARE(codec.paramTypeMap, SysExTables::paramTypeMap());
    QCOMPARE(codec.textValueMap, SysExTables::textValueMap());
    QCOMPARE(codec.ledRefreshList, SysExTables::itemLists().ledRefreshList);
    QCOMPARE(codec.cvOut3TypeList, SysExTables::itemLists().cvOut3TypeList);
    QCOMPARE(codec.sysExHeaderMap.size(), 6);
    QCOMPARE(codec.sysExHeaderMap.firstKey(), QStringLiteral("format"));
    QCOMPARE(int(codec.sysExHeaderMap.value("manufacturer_id4")), 0x7A);
    QCOMPARE(int(codec.sysExHeaderMap.value("product")), 0x19);
    // The two length fields must recombine as high × 256 + low to the full length, which the next
    // check pins at 507.
    QCOMPARE(codec.presetDataLengthHigh * 256 + codec.presetDataLengthLow, codec.presetDataLength);
    QCOMPARE(codec.presetDataLength, 507);
    QCOMPARE(codec.dataChecksum, 0);
    QCOMPARE(codec.insideSysEx, false);
    QCOMPARE(int(codec.sequencerBlock.length), 36);
    // A codec built on its own has no parent and is not shown, so it can be created without any
    // window.
    QVERIFY(codec.parent() == nullptr);
    QVERIFY(!codec.isVisible());
}

VELKORA_TEST_MAIN(TestSysExTables)
#include "tst_sysextables.moc"
