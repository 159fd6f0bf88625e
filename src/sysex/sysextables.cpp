/*
 * Builds every fixed table of the device's preset message once, on first use, and answers lookups
 * against them. Tables gathers the key order in wire order, a type tag per key, the flat
 * text-to-byte map, the item lists that decode received bytes by position, the 16-bit flags and a
 * name-sorted copy of the keys sent one by one. Each enumerated key is tied to a choice set. A
 * set's bytes come from the flat map for the texts of its item list, plus per-set extras that add
 * texts or replace their bytes. Every public function reads through tables(), whose function-local
 * static is built on the first call and only read afterwards.
 */
#include "sysextables.h"

#include <QLatin1String>

#include <algorithm>

namespace SysExTables {
namespace {

// ---- Key order --------------------------------------------------------------------------------

void appendGroup(QStringList &keys, const QString &prefix, std::initializer_list<const char *> fields)
{
    // Each key is the prefix followed by the field, in the order given, so the list keeps the wire
    // order.
    for (const char *field : fields)
        keys << prefix + QLatin1String(field);
}

// The order of these appends is the wire order; inserting or moving a key shifts every later
// position, which setAt, sixteenBit, sentSorted and sequencerFirstKeyIndex all depend on.
QStringList buildPresetKeyOrder()
{
    QStringList keys;
    keys.reserve(presetKeyCount);

    keys << "Keyboard_Global_Program_Change_A" << "Keyboard_Global_Program_Change_B"
         << "Keyboard_Global_Program_Change_C" << "Keyboard_Global_Program_Change_D"
         << "Globals_Gain" << "Globals_Off_Thresh" << "Globals_On_Thresh" << "Globals_Tilt_Sensitivity";
    appendGroup(keys, "Keyboard_Global_",
                {"Mode", "Channel_Rotation_Active", "USB_1_Channel", "USB_2_Channel",
                 "Key_Selection_Criteria", "Velocity_Active", "Pressure_Active", "Tilt_Active",
                 "Pressure_Sensitivity", "Bend_Pad_Sensitivity", "Poly_Aftertouch_Active", "CC_Active",
                 "CV_Clock_3_Mode", "LED_Mode", "LED_Remote_Channel", "Polyphony_Number"});
    keys << "Globals_LED_Refresh_Style" << "Keyboard_Global_Transpose";

    for (const char *cc : {"Keyboard_CC_00_", "Keyboard_CC_01_", "Keyboard_CC_02_"})
        appendGroup(keys, cc, {"Control_Number", "Curve", "Gain", "Max", "Min", "Offset",
                               "MIDI_Output_Device", "Source"});
    for (const char *src : {"Keyboard_Channel_Pressure_", "Keyboard_Pitch_Bend_", "Keyboard_Poly_Aftertouch_"})
        appendGroup(keys, src, {"Curve", "Gain", "Max", "Min", "Offset", "MIDI_Output_Device", "Source"});
    appendGroup(keys, "Keyboard_Velocity_", {"Curve", "Gain", "Max", "Min", "Offset", "MIDI_Output_Device"});
    keys << "Controller_Global_MIDI_Output_Device";

    // Controller keys 0 to 24 with thirteen fields each; the number is not padded, so key 3 gives
    // Controller_Key_3_Channel.
    for (int k = 0; k < 25; ++k)
        appendGroup(keys, QStringLiteral("Controller_Key_%1_").arg(k),
                    {"Controller_Layer_Enable_Disable", "Keyboard_Layer_Enable_Disable", "Note_Number",
                     "Pressure_Control_Number", "Tilt_Control_Number", "Channel", "Note_Velocity",
                     "Pressure_Return_Value", "Tilt_Return_Value", "Toggle_Control_Number", "Toggle_Value",
                     "Toggle_Return_Value", "Toggle_On_Off"});
    appendGroup(keys, "Controller_Bend_Pad_00_",
                {"Controller_Layer_Enable_Disable", "Keyboard_Layer_Enable_Disable", "Note_Number",
                 "Pressure_Control_Number", "Tilt_Control_Number", "Channel", "Note_Velocity",
                 "Pressure_Return_Value", "Tilt_Return_Value"});

    for (const char *cvIn : {"CV_In_CV_1_", "CV_In_CV_2_"})
        appendGroup(keys, cvIn, {"Channel", "Curve", "Gain", "Max", "Min", "Offset", "MIDI_Output_Device",
                                 "CC_Number"});
    for (const char *cvOut : {"CV_Out_CV_1_", "CV_Out_CV_2_", "CV_Out_CV_3_"})
        appendGroup(keys, cvOut, {"Channel", "Curve", "Gain", "Max", "Min", "Offset", "MIDI_Input_Device",
                                  "MIDI_Input_Type"});
    keys << "CV_Out_Gate_MIDI_Input_Device" << "CV_Out_Gate_Channel" << "CV_Pitch_Scaling_Scheme"
         << "CV_Gate_Articulation" << "CV_Gate_S_Trig";

    // Counting the appends above, this key lands at position 457, sequencerFirstKeyIndex; the 7
    // SEQ_ keys and 3 tracks of 14 fields that follow bring the total to 507, presetKeyCount.
    keys << "Preset_Struct_is_V2";
    appendGroup(keys, "SEQ_", {"clock_source", "clock_dest", "tempo", "swing", "CV_Clock_Divide", "KB_lower",
                               "KB_upper"});
    for (int t = 1; t <= 3; ++t)
        appendGroup(keys, QStringLiteral("SEQ_track_%1_").arg(t),
                    {"mode", "poly", "arp_pattern", "seq_pattern", "division", "dot", "gate", "chain_x",
                     "chain_y", "chain_z", "length", "dest", "midi_ch", "transp"});
    return keys;
}

// ---- Type tags --------------------------------------------------------------------------------

QString tagForKey(const QString &key)
{
    // Exact keys are checked first, so they win over the suffix rules below; e.g.
    // Controller_Global_MIDI_Output_Device would otherwise get "CV_MIDI_Out", since it does not
    // start with Keyboard_.
    static const QHash<QString, QString> ownTags = {
        {"Keyboard_Global_Mode", "Toggle_Modes"},
        {"Keyboard_Global_Key_Selection_Criteria", "Key_Priority"},
        {"Keyboard_Global_CV_Clock_3_Mode", "CV_Clock_Modes"},
        {"Keyboard_Global_LED_Mode", "Checkbox"},
        {"Globals_LED_Refresh_Style", "LED_Refresh"},
        {"Keyboard_Global_Transpose", "signed char"},
        {"Controller_Global_MIDI_Output_Device", "MIDI_Out"},
        {"CV_Pitch_Scaling_Scheme", "CV_Scaling"},
        {"CV_Gate_Articulation", "Checkbox"},
        {"CV_Gate_S_Trig", "Checkbox"},
        {"SEQ_clock_source", "bs44right"},
        {"SEQ_clock_dest", "bs44left"},
        {"SEQ_tempo", "16b_int"},
        {"SEQ_CV_Clock_Divide", "CV_Clock_Divisions"},
        {"SEQ_KB_lower", "bs44right"},
        {"SEQ_KB_upper", "bs44left"},
    };
    const auto own = ownTags.constFind(key);
    if (own != ownTags.constEnd())
        return *own;

    // The suffix rules are tried in this order and the first match wins; a key matching none of
    // them, and no listed track field, is tagged "char".
    if (key.endsWith("_Curve"))
        return "Curve";
    if (key.endsWith("_Gain"))
        return key == "Globals_Gain" ? "char" : "signed int";
    if (key.endsWith("_Offset"))
        return "signed char";
    if (key.endsWith("_Enable_Disable") || key.endsWith("_Toggle_On_Off"))
        return "Checkbox";
    if (key.endsWith("_MIDI_Output_Device"))
        return key.startsWith("Keyboard_") ? "MIDI_Out" : "CV_MIDI_Out";
    if (key.startsWith("Keyboard_") && key.endsWith("_Source"))
        return "KB_Source";
    if (key.endsWith("_MIDI_Input_Device"))
        return "CV_Out_Source";
    if (key.endsWith("_MIDI_Input_Type"))
        return "CV_Out_Type";
    if (key.startsWith("SEQ_track_")) {
        // Cuts the prefix by the 12 characters of "SEQ_track_1_", which fits tracks 1 to 3 because
        // each has one digit; e.g. SEQ_track_2_dot leaves "dot".
        const QString field = key.mid(int(qstrlen("SEQ_track_1_")));
        if (field == "mode" || field == "arp_pattern" || field == "division")
            return "bs44right";
        if (field == "poly" || field == "seq_pattern" || field == "dot")
            return "bs44left";
        if (field == "dest")
            return "bs26right";
        if (field == "midi_ch")
            return "bs26left";
    }
    return "char";
}

// ---- Text-to-byte map -------------------------------------------------------------------------

using TextBytes = std::initializer_list<std::pair<const char *, int>>;

// QMap::insert replaces an existing key, so each text can hold only one byte however many
// enumerations use it; where one key needs another byte for a shared text, its choice set adds an
// extra.
QMap<QString, uchar> buildTextValueMap()
{
    QMap<QString, uchar> map;
    auto insert = [&map](TextBytes entries) {
        for (const auto &e : entries)
            map.insert(QLatin1String(e.first), uchar(e.second));
    };

    insert({{"Off", 0}, {"On", 1}, {"Legato", 2}});
    insert({{"Latest", 0}, {"Earliest", 1}, {"Highest", 2}, {"Lowest", 3}});
    insert({{"Linear", 0}, {"Logarithmic", 1}, {"Sine", 2}, {"Cosine", 3}, {"Exponential", 4}, {"Invert", 5},
            {"Custom 1", 6}, {"Custom 2", 7}});
    insert({{"USB 1", 0}, {"Expander", 1}, {"USB 1 + Expander", 2}, {"Disabled", 3}});
    insert({{"Auto", 0}, {"Internal", 1}, {"USB Port 1", 2}, {"Expander In", 3}, {"CV In 1&2", 4}});
    insert({{"OR", 0}, {"AND", 1}, {"XOR", 2}});
    // The CV clock division texts send their positions 0 to 3, not their own numbers; e.g. "24"
    // sends 3.
    insert({{"1", 0}, {"2", 1}, {"3", 2}, {"24", 3}});
    insert({{"None", 0}, {"Velocity", 1}, {"Key Pitch", 2}, {"Key Number", 3}, {"Note On", 4}, {"Pressure", 5},
            {"Tilt", 6}, {"Bend Pad", 7}, {"Expression Pedal", 8}});
    // CV output source texts carry CvOutSource bit combinations; e.g. "Track 1 + USB 3 + Exp." is
    // 1 | 16 | 8 = 25.
    insert({{"Track 1", 1}, {"Track 2", 2}, {"Track 3", 4}, {"All Tracks", 7}, {"Expander Out", 8},
            {"USB Port 3", 16}, {"USB 3 + Exp.", 24}, {"Track 1 + USB 3 + Exp.", 25},
            {"Track 2 + USB 3 + Exp.", 26}, {"Track 3 + USB 3 + Exp.", 28}, {"All Tracks + USB 3 + Exp.", 31},
            {"Clock", 128}});
    insert({{"Expander Port", 1}, {"USB 3", 2}, {"USB 3 + Expander", 5}});
    // CC#000 to CC#127, zero-padded to three digits, each send their own number.
    for (int cc = 0; cc < 128; ++cc)
        map.insert(QStringLiteral("CC#%1").arg(cc, 3, 10, QLatin1Char('0')), uchar(cc));
    insert({{"Pitch CV", 128}, {"Velocity CV", 129}, {"Pressure CV", 130}, {"Pitch Bend CV", 131},
            {"Tilt CV", 132}, {"Gate CV", 133}, {"OFF", 134}});
    insert({{"1 Volt/Octave", 0}, {"1.2 Volts/Octave", 1}, {"Hz/Volt", 2}});
    // "All Off" sends 1 and "Control Only" 2, matching their positions in ledRefreshList although
    // they are written here in the other order.
    insert({{"Normal", 0}, {"Control Only", 2}, {"All Off", 1}});
    insert({{"true", 1}, {"false", 0}});
    insert({{"Arpeggiator", 1}, {"Step Sequencer", 3}});
    insert({{"Whole", 0}, {"Half", 1}, {"Quarter", 2}, {"8th", 3}, {"16th", 4}, {"32nd", 5}});
    insert({{"No Dot", 0}, {"Dot", 1}, {"Triplet", 2}});
    insert({{"Up", 1}, {"Down", 2}, {"Up/Down Exc", 3}, {"Up/Down Inc", 4}, {"Order", 5}, {"Reverse", 6},
            {"Pend Exc", 7}, {"Pend Inc", 8}, {"Random", 9}, {"Brownian", 10}, {"Strum", 11}});
    insert({{"Mono", 1}, {"4 voices", 4}});
    // "ch. 1" to "ch. 16" send 0 to 15, and "MPE" below sends 16, its position in midiChannelList.
    for (int ch = 1; ch <= 16; ++ch)
        map.insert(QStringLiteral("ch. %1").arg(ch), uchar(ch - 1));
    insert({{"MPE", 16}});
    insert({{"Empty", 0}});
    // "Pat. #1" to "Pat. #8" send 1 to 8, their positions after "Empty" (0) in seqPatternList.
    for (int p = 1; p <= 8; ++p)
        map.insert(QStringLiteral("Pat. #%1").arg(p), uchar(p));
    return map;
}

// ---- Item lists -------------------------------------------------------------------------------

ItemLists buildItemLists()
{
    // A list's position is the byte a received value decodes to; e.g. a received 4 on a curve
    // reads curveList[4], "Exponential".
    ItemLists l;
    l.curveList = QStringList{"Linear", "Logarithmic", "Sine", "Cosine", "Exponential", "Invert", "Custom 1",
                              "Custom 2"};
    for (int cc = 0; cc < 128; ++cc)
        l.cvOutTypeList << QStringLiteral("CC#%1").arg(cc, 3, 10, QLatin1Char('0'));
    // These take positions 128 to 134, after the 128 CC texts, matching their bytes in the flat
    // map.
    l.cvOutTypeList << "Pitch CV" << "Velocity CV" << "Pressure CV" << "Pitch Bend CV" << "Tilt CV" << "Gate CV"
                    << "OFF";
    l.cvScalingList = QStringList{"1 Volt/Octave", "1.2 Volts/Octave", "Hz/Volt"};
    // Position 1 is "Key Velocity" while the flat map names byte 1 "Velocity"; the kbSource set's
    // extras give both texts byte 1.
    l.kbSourceList = QStringList{"None", "Key Velocity", "Key Pitch", "Key Number", "Note On", "Pressure", "Tilt",
                                 "Bend Pad", "Expression Pedal"};
    // The device's order: the editor has always sent "All Off" as 1 and "Control Only" as 2.
    l.ledRefreshList = QStringList{"Normal", "All Off", "Control Only"};
    l.keyPriorityList = QStringList{"Latest", "Earliest", "Highest", "Lowest"};
    l.cvClockModeList = QStringList{"OR", "AND", "XOR"};
    l.cvClockDivisionList = QStringList{"1", "2", "3", "24"};
    l.midiOutList = QStringList{"USB 1", "Expander", "USB 1 + Expander", "Disabled"};
    // Positions 0 to 5 are the received bytes; "None" fills both 3 and 4, and the set built from
    // this list sends the flat map's byte for it, 0.
    l.cvMidiOutList = QStringList{"Off", "Expander Port", "USB 3", "None", "None", "USB 3 + Expander"};
    for (int ch = 1; ch <= 16; ++ch)
        l.midiChannelList << QStringLiteral("ch. %1").arg(ch);
    l.midiChannelList << "MPE";
    l.toggleModeList = QStringList{"Off", "On", "Legato"};
    l.clockSourceList = QStringList{"Auto", "Internal", "USB Port 1", "Expander In", "CV In 1&2"};
    // Received 2 to 5 all read "Step Sequencer", which the flat map sends as 3.
    l.trackModeList = QStringList{"Off", "Arpeggiator", "Step Sequencer", "Step Sequencer", "Step Sequencer",
                                  "Step Sequencer"};
    l.trackPolyList = QStringList{"Disabled", "Mono", "2 Voices", "3 Voices", "4 voices"};
    // Eleven entries for bytes 0 to 10; "Strum" (11) lies past the end and is read back through
    // choiceTextPastList.
    l.arpPatternList = QStringList{"None", "Up", "Down", "Up/Down Exc", "Up/Down Inc", "Order", "Reverse",
                                   "Pend Exc", "Pend Inc", "Random", "Brownian"};
    l.seqPatternList << "Empty";
    for (int p = 1; p <= 8; ++p)
        l.seqPatternList << QStringLiteral("Pat. #%1").arg(p);
    l.divisionList = QStringList{"Whole", "Half", "Quarter", "8th", "16th", "32nd"};
    // Received 3 to 5 read "No Dot", which sends 0.
    l.dotList = QStringList{"No Dot", "Dot", "Triplet", "No Dot", "No Dot", "No Dot"};
    // A copy of the CV output type list in which position 131 (128 CC texts plus three) reads
    // "Pitch Bend" instead of "Pitch Bend CV".
    l.cvOut3TypeList = l.cvOutTypeList;
    l.cvOut3TypeList[131] = "Pitch Bend";
    return l;
}

// ---- CV output sources ------------------------------------------------------------------------

struct SourceName
{
    uchar bits;
    const char *text;
};

using namespace CvOutSource;
// USB port 3 and the expander together: 0x10 | 0x08 = 24.
constexpr uchar usb3Exp = UsbPort3 | Expander;

// What each source byte reads as, and sends.
const SourceName sourceNames[] = {
    {0, "Off"},
    {Track1, "Track 1"},
    {Track2, "Track 2"},
    {Track3, "Track 3"},
    {AllTracks, "All Tracks"},
    {Expander, "Expander Out"},
    {UsbPort3, "USB Port 3"},
    {usb3Exp, "USB 3 + Expander"},
    {Track1 | usb3Exp, "Track 1 + USB 3 + Exp."},
    {Track2 | usb3Exp, "Track 2 + USB 3 + Exp."},
    {Track3 | usb3Exp, "Track 3 + USB 3 + Exp."},
    {AllTracks | usb3Exp, "All Tracks + USB 3 + Exp."},
    {Clock, "Clock"},
};

// Further texts that files hold for a source, each sent as the bits it names.
const SourceName sourceAliases[] = {
    {Expander, "Expander"},                   // name a received 8 once had; the flat map sends 1
    {usb3Exp, "USB 3 + Exp."},                // the flat map's name for 24
    {usb3Exp, "USB 3+ Expander"},             // a selector's spelling; the flat map lacks it
    {AllTracks | usb3Exp, "All"},             // the default map's source: every source there is
};

// ---- Per-key choices --------------------------------------------------------------------------

struct ChoiceSet
{
    // List that decodes a received byte by position; null only for the CV output source set.
    const QStringList *items = nullptr;
    // Text to byte for encoding: list texts found in the flat map first, then the extras, which
    // replace any byte already there.
    QHash<QString, uchar> bytes;
};

// Texts a key's choices send beyond (or against) the flat map. Entries whose byte differs from
// the flat map's are the mended ones; the codec's tests pin each with its byte before and after.
struct ChoiceExtra
{
    const char *text;
    uchar byte;
};

// Holds every table. The constructor fills textMap before the first addSet, which reads it, and
// set indices are fixed by the order in which sets are appended.
struct Tables
{
    QStringList keyOrder;
    QMap<QString, QVariant> types;
    QMap<QString, uchar> textMap;
    ItemLists lists;
    // Indexed by key position; only positions below sequencerFirstKeyIndex can be set true.
    QVector<bool> sixteenBit;
    QVector<SortedKey> sentSorted;

    // Choice sets, and which one each key uses (by key and by position in keyOrder).
    QVector<ChoiceSet> sets;
    QHash<QString, int> setOfKey;
    // Set index per key position, or -1; setOfKey holds the same sets for lookups by name.
    QVector<int> setAt;

    Tables();
    int addSet(const QStringList *items, std::initializer_list<ChoiceExtra> extras = {});
};

// Takes the flat map's byte for each list text the map knows and skips the rest, then applies the
// extras over them; e.g. trackPoly's "Disabled" starts at the map's 3 and ends at 0. Returns the
// new set's index.
int Tables::addSet(const QStringList *items, std::initializer_list<ChoiceExtra> extras)
{
    ChoiceSet set;
    set.items = items;
    if (items) {
        for (const QString &text : *items) {
            const auto it = textMap.constFind(text);
            if (it != textMap.constEnd() && !set.bytes.contains(text))
                set.bytes.insert(text, *it);
        }
    }
    for (const ChoiceExtra &e : extras)
        set.bytes.insert(QLatin1String(e.text), e.byte);
    sets.append(set);
    return sets.size() - 1;
}

Tables::Tables()
{
    keyOrder = buildPresetKeyOrder();
    lists = buildItemLists();
    // Must be filled before the addSet calls below, which look up each list text here.
    textMap = buildTextValueMap();
    for (const QString &key : qAsConst(keyOrder))
        types.insert(key, tagForKey(key));

    // Only keys sent one by one are sorted; QString's operator< is also QMap's key order, so the
    // encoder can walk a preset and this vector in step.
    for (int i = 0; i < sequencerFirstKeyIndex; ++i)
        sentSorted.append({keyOrder.at(i), i});
    std::sort(sentSorted.begin(), sentSorted.end(),
              [](const SortedKey &a, const SortedKey &b) { return a.key < b.key; });

    sixteenBit.resize(keyOrder.size());
    for (int i = 0; i < sequencerFirstKeyIndex; ++i)
        sixteenBit[i] = keyOrder.at(i).contains("Gain") && keyOrder.at(i) != "Globals_Gain";

    const ItemLists &l = lists;
    const int curve = addSet(&l.curveList);
    // Here "Off" sends 134 like "OFF", not the flat map's 0, and "Pitch Bend" is added as 131.
    const int cvOutType = addSet(&l.cvOutTypeList, {{"Pitch Bend", 131}, {"Off", 134}});
    // This list holds "Pitch Bend" at 131 in place of "Pitch Bend CV", so both texts are added as
    // extras to keep sending 131.
    const int cvOut3Type = addSet(&l.cvOut3TypeList, {{"Pitch Bend", 131}, {"Pitch Bend CV", 131}, {"Off", 134}});
    const int cvScaling = addSet(&l.cvScalingList);
    // Without the extras, "Key Velocity" would have no byte, because the flat map lacks it.
    const int kbSource = addSet(&l.kbSourceList, {{"Key Velocity", 1}, {"Velocity", 1}});
    const int ledRefresh = addSet(&l.ledRefreshList);
    const int keyPriority = addSet(&l.keyPriorityList);
    const int cvClockMode = addSet(&l.cvClockModeList);
    const int cvClockDivision = addSet(&l.cvClockDivisionList);
    const int midiOut = addSet(&l.midiOutList);
    const int cvMidiOut = addSet(&l.cvMidiOutList);
    const int midiChannel = addSet(&l.midiChannelList);
    const int toggleMode = addSet(&l.toggleModeList);
    const int clockSource = addSet(&l.clockSourceList);
    const int trackMode = addSet(&l.trackModeList);
    // The flat map gives "Disabled" 3 (its MIDI output byte) and lacks "2 Voices", "3 Voices" and
    // the capitalised "4 Voices"; the extras send them as 0, 2, 3 and 4.
    const int trackPoly = addSet(&l.trackPolyList,
                                 {{"Disabled", 0}, {"2 Voices", 2}, {"3 Voices", 3}, {"4 Voices", 4}});
    // "Strum" is not in the list, so only this extra gives it byte 11.
    const int arpPattern = addSet(&l.arpPatternList, {{"Strum", 11}});
    const int seqPattern = addSet(&l.seqPatternList);
    const int division = addSet(&l.divisionList);
    const int dot = addSet(&l.dotList);

    // Built from the source names and aliases with no item list, so itemListForKey returns null
    // for these keys and decoding goes through cvOutSourceText.
    ChoiceSet sources;
    for (const SourceName &s : sourceNames)
        sources.bytes.insert(QLatin1String(s.text), s.bits);
    for (const SourceName &s : sourceAliases)
        sources.bytes.insert(QLatin1String(s.text), s.bits);
    sets.append(sources);
    const int cvOutSource = sets.size() - 1;

    // A tag with no entry here ("char", "Checkbox", the signed and bit-field tags) gives -1, which
    // leaves the key on the flat map.
    const QHash<QString, int> byTag = {
        {"Curve", curve},
        {"CV_Out_Type", cvOutType},
        {"CV_Scaling", cvScaling},
        {"KB_Source", kbSource},
        {"LED_Refresh", ledRefresh},
        {"Key_Priority", keyPriority},
        {"CV_Clock_Modes", cvClockMode},
        {"CV_Clock_Divisions", cvClockDivision},
        {"MIDI_Out", midiOut},
        {"CV_MIDI_Out", cvMidiOut},
        {"Toggle_Modes", toggleMode},
        {"CV_Out_Source", cvOutSource},
    };
    // Sequencer keys are matched by name because their bit-field tags are shared by unrelated
    // fields; SEQ_clock_dest and the track dest both use the MIDI output set.
    const QHash<QString, int> bySequencerField = {
        {"SEQ_clock_source", clockSource}, {"SEQ_clock_dest", midiOut}, {"mode", trackMode},
        {"poly", trackPoly}, {"arp_pattern", arpPattern}, {"seq_pattern", seqPattern},
        {"division", division}, {"dot", dot}, {"dest", midiOut}, {"midi_ch", midiChannel},
    };

    setAt.fill(-1, keyOrder.size());
    for (int i = 0; i < keyOrder.size(); ++i) {
        const QString &key = keyOrder.at(i);
        // The tag decides first; the branches below replace that choice for CV output 3 and for
        // the sequencer keys.
        int set = byTag.value(types.value(key).toString(), -1);
        // The tag alone would give this key the cvOutType set, whose list reads 131 as "Pitch Bend
        // CV".
        if (key == "CV_Out_CV_3_MIDI_Input_Type")
            set = cvOut3Type;
        else if (key.startsWith("SEQ_track_"))
            set = bySequencerField.value(key.mid(int(qstrlen("SEQ_track_1_"))), -1);
        else if (key.startsWith("SEQ_clock_"))
            set = bySequencerField.value(key, -1);
        if (set >= 0) {
            setAt[i] = set;
            setOfKey.insert(key, set);
        }
    }
}

const Tables &tables()
{
    // Built on the first call from any public function, then only read.
    static const Tables t;
    return t;
}

// A negative set falls back to the flat map, so keys without a set still turn "true" into 1;
// otherwise only the set's own texts count, e.g. "Off" for a CV output type gives 134, not 0. On a
// miss *byte is 0 and the result is false.
bool lookupInSet(int set, const QString &text, uchar *byte)
{
    const Tables &t = tables();
    if (set < 0) {
        const auto it = t.textMap.constFind(text);
        *byte = it != t.textMap.constEnd() ? *it : 0;
        return it != t.textMap.constEnd();
    }
    const QHash<QString, uchar> &bytes = t.sets.at(set).bytes;
    const auto it = bytes.constFind(text);
    *byte = it != bytes.constEnd() ? *it : 0;
    return it != bytes.constEnd();
}

} // namespace

const QStringList &presetKeyOrder()
{
    return tables().keyOrder;
}

const QMap<QString, QVariant> &paramTypeMap()
{
    return tables().types;
}

const QMap<QString, uchar> &textValueMap()
{
    return tables().textMap;
}

const ItemLists &itemLists()
{
    return tables().lists;
}

const QVector<SortedKey> &sentKeysSorted()
{
    return tables().sentSorted;
}

bool isSixteenBitKey(int keyIndex)
{
    const Tables &t = tables();
    // Positions out of range give false, and so do positions 457 and up, which the constructor
    // never sets.
    return keyIndex >= 0 && keyIndex < t.sixteenBit.size() && t.sixteenBit.at(keyIndex);
}

const QStringList *itemListForKey(const QString &key)
{
    const Tables &t = tables();
    const int set = t.setOfKey.value(key, -1);
    // Null for keys without a set and for the CV output sources, whose set has no list.
    return set >= 0 ? t.sets.at(set).items : nullptr;
}

QString choiceTextPastList(const QString &key, int byte)
{
    const Tables &t = tables();
    const int set = t.setOfKey.value(key, -1);
    // A byte inside the list returns empty because the list decodes it by position; e.g.
    // arpeggiator byte 11 is not below the list's 11 entries, so the scan below runs and finds
    // "Strum".
    if (set < 0 || !t.sets.at(set).items || byte < t.sets.at(set).items->size())
        return QString();
    const QHash<QString, uchar> &bytes = t.sets.at(set).bytes;
    for (auto it = bytes.constBegin(); it != bytes.constEnd(); ++it)
        if (it.value() == byte)
            return it.key();
    return QString();
}

bool choiceByte(const QString &key, const QString &text, uchar *byte)
{
    return lookupInSet(tables().setOfKey.value(key, -1), text, byte);
}

bool choiceByteAt(int keyIndex, const QString &text, uchar *byte)
{
    const Tables &t = tables();
    // Out-of-range positions take the flat-map path, like keys without a set.
    const int set = keyIndex >= 0 && keyIndex < t.setAt.size() ? t.setAt.at(keyIndex) : -1;
    return lookupInSet(set, text, byte);
}

QString cvOutSourceText(int byte)
{
    // Only sourceNames are searched, never the aliases, so 8 reads "Expander Out" although
    // "Expander" also sends 8; a byte matching no entry, e.g. 9 (track 1 plus the expander), reads
    // "Off", the same text as 0.
    for (const SourceName &s : sourceNames) {
        if (s.bits == byte)
            return QLatin1String(s.text);
    }
    return QStringLiteral("Off");
}

} // namespace SysExTables
