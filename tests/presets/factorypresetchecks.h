/*
 * Holds the table of factory presets, the resource path of each one, and a checker for the values
 * a preset holds. factoryValueProblems walks every key of a preset map and decides the key's kind
 * in a fixed order. "Preset_Name" is skipped and "_chain" keys are checked only for length. A key
 * that choicesOf gives a list must hold one of that list's strings. Any other key must hold a
 * whole number inside the bounds rangeOf gives. Both lookups return the entry of the first pattern
 * that matches, so the order of their tables decides which rule a key gets.
 */
#pragma once

#include "presetmanager.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <utility>

// The six factory presets: menu text (and object name), the name they carry, members in the file.
struct FactoryPreset
{
    QString menuName;
    QString storedName;
    int members;
};

inline QVector<FactoryPreset> factoryPresets()
{
    return {{"Basic 2.0", "Basic 2.0", 547},
            {"Aftertouch and Modulation", "Aftertouch and Mod", 547},
            {"MPE and Sequencer", "MPE and Sequencer", 547},
            {"Drums and Clips 2.0", "Drums & Clips 2.0", 547},
            {"Reason Controls", "Reason Controls", 542},
            {"RazurirarIverizeda", "RazurirarIverizeda", 542}};
}

// The path is built from the menu name, not the stored name, so "Drums and Clips 2.0" names the
// file even though its preset carries "Drums & Clips 2.0". initPresetResources is called before
// the path is handed out.
inline QString factoryPresetResource(const QString &menuName)
{
    initPresetResources();
    return QStringLiteral(":factorypresets/resources/factorypresets/%1.velkorapreset").arg(menuName);
}

// The item texts of the combo box that shows the key, as the main window's
// choice lists hold them; empty for a key shown by no combo box.
inline QStringList choicesOf(const QString &key)
{
    // Only forms starting with "CC#" are zero-padded to three digits, so 7 becomes "CC#007" while
    // a channel stays "ch. 7". Numbers listed in skip are left out.
    const auto numbered = [](const QString &form, int from, int to, const QList<int> &skip = {}) {
        QStringList items;
        for (int n = from; n <= to; ++n) {
            if (!skip.contains(n))
                items << form.arg(n, form.startsWith("CC#") ? 3 : 0, 10, QLatin1Char('0'));
        }
        return items;
    };
    // 128 numbers minus the three skipped give 125 items: CC#000 to CC#127 without CC#077, CC#107
    // and CC#108.
    const QStringList ccRun = numbered(QStringLiteral("CC#%1"), 0, 127, {77, 107, 108});
    const QStringList channels = numbered(QStringLiteral("ch. %1"), 1, 16);
    // Patterns are tried in this order. For example, "SEQ_track_1_midi_ch" matches the track 1
    // entry and gets 17 items (16 channels plus "MPE"), while tracks 2 and 3 get 16.
    const QVector<std::pair<QString, QStringList>> lists = {
        {"^Globals_LED_Refresh_Style$", {"Normal", "Control Only", "All Off"}},
        {"^Keyboard_.*_MIDI_Output_Device$", {"USB 1", "Expander", "USB 1 + Expander"}},
        {"_Curve$", {"Linear", "Logarithmic", "Sine", "Cosine", "Exponential", "Invert", "Custom 1", "Custom 2"}},
        {"^Keyboard_(Pitch_Bend|CC_0[0-3])_Source$", {"None", "Pressure", "Tilt", "Expression Pedal"}},
        {"^Keyboard_Channel_Pressure_Source$", {"None", "Pressure"}},
        {"^Keyboard_Poly_Aftertouch_Source$", {"None", "Pressure", "Tilt"}},
        {"^Keyboard_Global_Key_Selection_Criteria$", {"Latest", "Earliest", "Highest", "Lowest"}},
        {"^Keyboard_Global_Mode$", {"Off", "On", "Legato"}},
        {"^(SEQ_clock_dest|SEQ_track_[123]_dest|Controller_Global_MIDI_Output_Device)$",
         {"USB 1", "Expander", "USB 1 + Expander", "Disabled"}},
        {"^SEQ_clock_source$", {"Auto", "Internal", "USB Port 1", "Expander In", "CV In 1&2"}},
        {"^Keyboard_Global_CV_Clock_3_Mode$", {"AND", "OR", "XOR"}},
        {"^SEQ_CV_Clock_Divide$", {"1", "2", "3", "24"}},
        {"^SEQ_track_[123]_mode$", {"Step Sequencer", "Arpeggiator"}},
        {"^SEQ_track_[123]_division$", {"Whole", "Half", "Quarter", "8th", "16th", "32nd"}},
        {"^SEQ_track_[123]_seq_pattern$", QStringList{"Empty"} + numbered(QStringLiteral("Pat. #%1"), 1, 8)},
        {"^SEQ_track_1_midi_ch$", channels + QStringList{"MPE"}},
        {"^SEQ_track_[23]_midi_ch$", channels},
        {"^SEQ_track_[123]_poly$", {"Mono", "4 voices"}},
        {"^SEQ_track_[123]_arp_pattern$",
         {"Up", "Down", "Up/Down Exc", "Up/Down Inc", "Order", "Reverse", "Pend Exc", "Pend Inc", "Random", "Brownian"}},
        {"^SEQ_track_[123]_dot$", {"No Dot", "Dot", "Triplet"}},
        {"^CV_Out_(Gate|CV_[123])_MIDI_Input_Device$",
         {"Off", "Track 1", "Track 2", "Track 3", "All Tracks", "Expander Out", "USB Port 3", "USB 3 + Expander",
          "Track 1 + USB 3 + Exp.", "Track 2 + USB 3 + Exp.", "Track 3 + USB 3 + Exp.", "All Tracks + USB 3 + Exp.",
          "Clock"}},
        {"^CV_In_CV_[12]_MIDI_Output_Device$", {"Off", "Expander Port", "USB 3", "USB 3 + Expander"}},
        {"^CV_Pitch_Scaling_Scheme$", {"1 Volt/Octave", "1.2 Volts/Octave", "Hz/Volt"}},
        {"^CV_Out_CV_[12]_MIDI_Input_Type$",
         QStringList{"OFF", "Gate CV", "Pitch CV", "Velocity CV", "Pressure CV", "Tilt CV", "Pitch Bend CV"} + ccRun},
        {"^CV_Out_CV_3_MIDI_Input_Type$",
         QStringList{"OFF", "Gate CV", "Pitch CV", "Velocity CV", "Pressure CV", "Tilt CV", "Pitch Bend"} + ccRun},
        {"_Mode_Pressure_Note$", {"Normal"}},
    };
    for (const auto &list : lists) {
        if (QRegularExpression(list.first).match(key).hasMatch())
            return list.second;
    }
    return {};
}

// The range a number of the key may take in the preset (device units).
inline std::pair<int, int> rangeOf(const QString &key)
{
    // "^Globals_Gain$" stands before "_Gain$", so Globals_Gain gets 10..250 rather than -254..254.
    // Any key ending in "Channel" gets 0..15 before the 0..1 entry is reached.
    const QVector<std::pair<QString, std::pair<int, int>>> ranges = {
        {"^Globals_Gain$", {10, 250}},
        {"_Gain$", {-254, 254}},
        {"_Offset$", {-127, 127}},
        {"Channel$", {0, 15}},
        {"^Keyboard_Global_Pressure_Sensitivity$", {25, 200}},
        {"^Keyboard_Global_Bend_Pad_Sensitivity$", {50, 200}},
        {"^Globals_On_Thresh$", {2, 20}},
        {"^Globals_Off_Thresh$", {1, 19}},
        {"^Keyboard_Global_Pitch_Bend_Range$", {1, 100}},
        {"^Keyboard_Global_Transpose$", {-12, 12}},
        {"^Keyboard_Global_Polyphony_Number$", {1, 16}},
        {"^SEQ_tempo$", {5, 255}},
        {"^SEQ_(swing|track_[123]_gate)$", {0, 100}},
        {"^SEQ_track_[123]_length$", {1, 32}},
        {"^SEQ_KB_(lower|upper)$", {0, 15}},
        {"^SEQ_track_[123]_transp$", {0, 127}},
        {"^Preset_Struct_is_V2$", {36, 36}},
        {"(_Active|_Enable_Disable|_Toggle_On_Off|LED_Mode|CV_Gate_Articulation|CV_Gate_S_Trig|^Keyboard)$", {0, 1}},
        {"_chain_[xyz]$", {0, 255}},
    };
    for (const auto &range : ranges) {
        if (QRegularExpression(range.first).match(key).hasMatch())
            return range.second;
    }
    // A key that no pattern matches may take -1..127.
    return {-1, 127};
}

// Every value that a widget could not show, or that the key's kind does not take.
inline QStringList factoryValueProblems(const QVariantMap &preset)
{
    QStringList problems;
    // QVariantMap iterates in key order, so the problems come out sorted by key.
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == QLatin1String("Preset_Name"))
            continue;
        // This tests "_chain" only; keys ending "_chain_x", "_chain_y" or "_chain_z" fall through
        // to the number check with 0..255. A chain longer than 8 characters is reported by its key
        // alone.
        if (key.endsWith(QLatin1String("_chain"))) {
            if (value.toString().size() > 8)
                problems << key;
            continue;
        }
        const QStringList choices = choicesOf(key);
        if (!choices.isEmpty()) {
            // The type must be String as well. A numeric 1 for SEQ_CV_Clock_Divide fails even
            // though "1" is an item of its list.
            if (value.type() != QVariant::String || !choices.contains(value.toString()))
                problems << QStringLiteral("%1 = %2 is no item of its list").arg(key, value.toString());
            continue;
        }
        if (value.type() == QVariant::String) {
            problems << QStringLiteral("%1 = \"%2\" should be a number").arg(key, value.toString());
            continue;
        }
        const auto range = rangeOf(key);
        const double number = value.toDouble();
        // A fraction fails because qRound changes it: for 2.5, qRound gives 3, which is not 2.5. A
        // SEQ_tempo of 300 gives "SEQ_tempo = 300 is outside 5..255".
        if (number != double(qRound(number)) || number < range.first || number > range.second)
            problems << QStringLiteral("%1 = %2 is outside %3..%4").arg(key).arg(number).arg(range.first).arg(range.second);
    }
    return problems;
}
