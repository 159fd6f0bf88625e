/*
 * Fills defaultParamMap with the factory value of every preset parameter, each key built from a
 * section prefix and a field name, then lists in specialParamNames the parameter names whose
 * widget value slotValueChanged converts before storing. storeDefaults writes the values;
 * slotCreateDefaultParamMap calls it and then builds the name list. slotValueChanged also uses
 * defaultParamMap to decide which controller keys exist.
 */
#include "presetmanager.h"

namespace {

// Each key is the prefix joined to the field name: prefix "Globals_" with "Gain" gives
// "Globals_Gain".
void setFields(ParamMap &map, const QString &prefix,
               std::initializer_list<std::pair<const char *, QVariant>> fields)
{
    for (const auto &field : fields)
        map.insert(prefix + QLatin1String(field.first), field.second);
}

QString text(const char *s) { return QString::fromLatin1(s); }

} // namespace

void PresetManager::storeDefaults()
{
    // A reference, so every insert below lands directly in defaultParamMap.
    ParamMap &d = defaultParamMap;

    d.insert(QStringLiteral("Preset_Name"), text("Default Preset"));
    d.insert(QStringLiteral("Preset_Struct_is_V2"), 36);
    d.insert(QStringLiteral("Keyboard"), 1);

    setFields(d, QStringLiteral("Globals_"),
              {{"Gain", 100}, {"Off_Thresh", 5}, {"On_Thresh", 10}, {"Tilt_Sensitivity", 40},
               {"LED_Refresh_Style", text("Normal")}});

    // The sensitivities are stored as the widget value times 100, so 1.0 is 100.
    setFields(d, QStringLiteral("Keyboard_Global_"),
              {{"USB_1_Channel", 0}, {"USB_2_Channel", 0}, {"Mode", text("Off")},
               {"Channel_Rotation_Active", 0}, {"Key_Selection_Criteria", text("Latest")},
               {"Velocity_Active", 1}, {"Pressure_Active", 1}, {"Tilt_Active", 1},
               {"Pressure_Sensitivity", 100}, {"Bend_Pad_Sensitivity", 100},
               {"Pitch_Bend_Range", 1}, {"Poly_Aftertouch_Active", 1}, {"CC_Active", 1},
               {"Transpose", 0}, {"CV_Clock_3_Mode", text("AND")}, {"LED_Mode", 1},
               {"LED_Remote_Channel", 0}, {"Polyphony_Number", 10},
               {"Program_Change_A", -1}, {"Program_Change_B", -1}, {"Program_Change_C", -1},
               {"Program_Change_D", -1}});

    // The fields shared by every output row. hasNumber adds Control_Number, which only the CC rows
    // get; hasSource adds Source. Gain 100 is the stored form of 1.0.
    const auto outputRow = [&d](const QString &prefix, bool hasSource, bool hasNumber) {
        if (hasNumber)
            d.insert(prefix + QLatin1String("Control_Number"), 1);
        if (hasSource)
            d.insert(prefix + QLatin1String("Source"), text("None"));
        setFields(d, prefix,
                  {{"Gain", 100}, {"Offset", 0}, {"Min", 0}, {"Max", 127},
                   {"Curve", text("Linear")}, {"MIDI_Output_Device", text("USB 1")}});
    };
    // The velocity row has neither a Source nor a Control_Number.
    outputRow(QStringLiteral("Keyboard_Velocity_"), false, false);
    for (const char *row : {"Pitch_Bend", "Channel_Pressure", "Poly_Aftertouch"})
        outputRow(QStringLiteral("Keyboard_%1_").arg(QLatin1String(row)), true, false);
    // The literal 0 pads the index to two digits: cc 2 gives the prefix "Keyboard_CC_02_",
    // matching names such as "Keyboard_CC_02_Gain" in the special list.
    for (int cc = 0; cc < 4; ++cc)
        outputRow(QStringLiteral("Keyboard_CC_0%1_").arg(cc), true, true);

    d.insert(QStringLiteral("Controller_Global_MIDI_Output_Device"), text("USB 1"));

    // Keys are numbered 0 to 24, and their note and CC numbers follow from n. Key 3 gets note 63,
    // pressure CC 66 and tilt CC 67. Key 24 gets note 84 with CCs 108 and 109, so the bend pad's
    // 110 and 111 follow on without overlap.
    for (int n = 0; n < 25; ++n) {
        setFields(d, QStringLiteral("Controller_Key_%1_").arg(n),
                  {{"Channel", 0}, {"Keyboard_Layer_Enable_Disable", 1},
                   {"Controller_Layer_Enable_Disable", 0}, {"Mode_Pressure_Note", text("Normal")},
                   {"Note_Number", 60 + n}, {"Note_Velocity", -1},
                   {"Pressure_Control_Number", 60 + 2 * n}, {"Pressure_Return_Value", 0},
                   {"Tilt_Control_Number", 61 + 2 * n}, {"Tilt_Return_Value", 63},
                   {"Toggle_Control_Number", 62}, {"Toggle_Value", 127},
                   {"Toggle_Return_Value", 127}, {"Toggle_On_Off", 0}});
    }
    // The bend pad has no Toggle fields. slotValueChanged writes only controller keys found in
    // this map, so toggle edits skip the pad.
    setFields(d, QStringLiteral("Controller_Bend_Pad_00_"),
              {{"Keyboard_Layer_Enable_Disable", 1}, {"Controller_Layer_Enable_Disable", 0},
               {"Channel", 0}, {"Mode_Pressure_Note", text("Normal")}, {"Note_Number", 127},
               {"Note_Velocity", -1}, {"Pressure_Control_Number", 110},
               {"Pressure_Return_Value", 0}, {"Tilt_Control_Number", 111},
               {"Tilt_Return_Value", 63}});

    // "Off" is what the CV output sources send for no source at all.
    setFields(d, QStringLiteral("CV_Out_Gate_"),
              {{"MIDI_Input_Device", text("Off")}, {"Channel", 0}});
    for (int n = 1; n <= 3; ++n) {
        setFields(d, QStringLiteral("CV_Out_CV_%1_").arg(n),
                  {{"MIDI_Input_Device", text("Off")}, {"Channel", 0},
                   {"MIDI_Input_Type", text("Pitch CV")}, {"Gain", 100}, {"Offset", 0},
                   {"Min", 0}, {"Max", 127}, {"Curve", text("Linear")}});
    }
    // The CC numbers are 126 for input 1 and 127 for input 2.
    for (int n = 1; n <= 2; ++n) {
        setFields(d, QStringLiteral("CV_In_CV_%1_").arg(n),
                  {{"Channel", 0}, {"CC_Number", 125 + n}, {"Gain", 100}, {"Offset", 0},
                   {"Min", 0}, {"Max", 127}, {"Curve", text("Linear")},
                   {"MIDI_Output_Device", text("USB 3")}});
    }
    d.insert(QStringLiteral("CV_Pitch_Scaling_Scheme"), text("1 Volt/Octave"));
    d.insert(QStringLiteral("CV_Gate_Articulation"), 1);
    d.insert(QStringLiteral("CV_Gate_S_Trig"), 0);

    setFields(d, QStringLiteral("SEQ_"),
              {{"clock_source", text("Auto")}, {"clock_dest", text("USB 1 + Expander")},
               {"tempo", 126}, {"swing", 50}, {"CV_Clock_Divide", text("1")},
               {"KB_lower", 0}, {"KB_upper", 1}});
    // The track number also sets midi_ch, so tracks 1 to 3 default to "ch. 1" to "ch. 3".
    for (int t = 1; t <= 3; ++t) {
        // The track channel combos hold "ch. 1" to "ch. 16"; tracks start on 1, 2, 3.
        setFields(d, QStringLiteral("SEQ_track_%1_").arg(t),
                  {{"mode", text("Step Sequencer")}, {"poly", text("Mono")},
                   {"arp_pattern", text("Order")}, {"seq_pattern", text("Empty")},
                   {"division", text("8th")}, {"dot", text("No Dot")}, {"gate", 50},
                   {"chain", text("ABCD")}, {"length", 16},
                   {"dest", text("USB 1 + Expander")},
                   {"midi_ch", QStringLiteral("ch. %1").arg(t)}, {"transp", 0}});
    }
}

void PresetManager::slotCreateDefaultParamMap()
{
    storeDefaults();

    // For these names slotValueChanged stores a converted value rather than the widget's own
    // value. Gains and the two sensitivities are stored as the double spin box value times 100, so
    // 1.25 is stored as 125. Tilt sensitivity is stored as 127 minus the box value. Check boxes
    // are stored as 0 or 1.
    specialParamNames
        << QStringLiteral("Globals_Gain") << QStringLiteral("Globals_LED_Refresh_Style")
        << QStringLiteral("Keyboard_Global_Bend_Pad_Sensitivity")
        << QStringLiteral("Keyboard_Global_Pressure_Sensitivity");
    // Each name contains "Gain", which selects the times-100 conversion for a double spin box.
    for (const char *gain :
         {"Keyboard_Velocity_Gain", "Keyboard_Pitch_Bend_Gain", "Keyboard_Channel_Pressure_Gain",
          "Keyboard_CC_00_Gain", "Keyboard_CC_01_Gain", "Keyboard_CC_02_Gain",
          "Keyboard_CC_03_Gain", "Keyboard_Poly_Aftertouch_Gain", "CV_Out_Gate_Gain",
          "CV_Out_CV_1_Gain", "CV_Out_CV_2_Gain", "CV_Out_CV_3_Gain", "CV_In_CV_1_Gain",
          "CV_In_CV_2_Gain"})
        specialParamNames << QLatin1String(gain);
    for (const char *name :
         {"Keyboard_Global_LED_Mode", "Keyboard_Global_Channel_Rotation_Active",
          "CV_Out_CV_1_MIDI_Input_Type", "CV_Out_CV_2_MIDI_Input_Type",
          "CV_Out_CV_3_MIDI_Input_Type", "Keyboard_Global_USB_1_Channel",
          "Keyboard_Global_USB_2_Channel"})
        specialParamNames << QLatin1String(name);
    // Names ending in "Channel" are stored one lower than shown: a box showing 1 to 16 stores 0 to
    // 15.
    for (int n = 0; n <= 25; ++n)
        specialParamNames << QStringLiteral("Controller_Key_%1_Channel").arg(n);
    // Each of these takes its own branch in slotValueChanged. The Channel names store the value
    // minus 1, Pitch_Bend_Range also sets the Min and Max boxes from a table, the two CV_Gate
    // names store a check-box bit, and Globals_Tilt_Sensitivity stores 127 minus the value.
    for (const char *name :
         {"Controller_Bend_Pad_00_Channel", "CV_Out_Gate_Channel", "CV_Out_CV_1_Channel",
          "CV_Out_CV_2_Channel", "CV_Out_CV_3_Channel", "CV_In_CV_1_Channel",
          "CV_In_CV_2_Channel", "Keyboard_Global_LED_Remote_Channel",
          "Keyboard_Global_Pitch_Bend_Range", "CV_Gate_Articulation", "CV_Gate_S_Trig",
          "Globals_Tilt_Sensitivity"})
        specialParamNames << QLatin1String(name);
}
