// The main window form seen from outside: what exists, where it sits, how it stacks,
// what it holds and how the tab key walks through it.
#include "formresources.h"
#include "presetmanager.h"
#include "testsupport.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QToolButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Every object of the form under its parent (tab pages: by page index).
struct Family {
    // Object name of the parent. MainWindow is taken as the window itself; any other name is
    // resolved by a unique findChildren lookup.
    const char *parent;
    // Space-separated child names, split by words(). Under a QTabWidget or QStackedWidget parent
    // they must match the page order exactly; under any other parent they are compared as an
    // unordered set.
    const char *children;
};
// The form's full inventory. everyObjectUnderItsParent checks each entry against the live widgets.
// tabChain and controlsInViewAndApart gather every listed child into a set of form names, so a
// widget left out of this table is passed over by those two tests.
const Family kFamilies[] = {
        {"MainWindow", "centralWidget"},
        {"centralWidget", "Header_Frame Send_Frame Preset_Frame Library_Frame Library_Pane_Label mainwindowbg"},
        {"Header_Frame",
         "label_69 ZEM_logo Velkora_Connected_Label Velkora_Connected_Frame "
         "Globals_LED_Refresh_Style"},
        {"Send_Frame", "Send_Button_Frame Send_Pane_Label label_64 label_65"},
        {"Send_Button_Frame", "syncPreset2 syncPreset3 syncPreset0 syncPreset1 Velkora_Not_Connected saveAndSend"},
        {"Preset_Frame", "tabWidget selectedPresetLabel"},
        {"tabWidget", "tab_kb tab_seq tab_cv tab_ctl tab_settings"},
        {"tab_kb",
         "Tab_kb_bg frame_16 frame_17 frame_18 frame_19 frame_35 frame_36 frame_24 label_137 label "
         "label_2 label_39 label_38 label_5 label_3 label_4 frame_3 label_85 label_152 label_151 "
         "Globals_Gain Keyboard_Global_Pressure_Sensitivity Globals_On_Thresh "
         "Globals_Tilt_Sensitivity Keyboard_Global_Bend_Pad_Sensitivity Globals_Off_Thresh "
         "label_143 label_154 label_145 label_140 label_153 label_146 label_100 label_144 frame_37 "
         "label_101 label_141 frame_toggle Keyboard_Global_Mode Keyboard_Global_Pitch_Bend_Range "
         "frame_30 frame_31 label_84 label_95 tt_keyboardTab"},
        {"frame_16",
         "label_25 Keyboard_Velocity_Source Keyboard_Velocity_Gain Keyboard_Velocity_Offset "
         "Keyboard_Velocity_Curve Keyboard_Velocity_Min Keyboard_Velocity_Max "
         "Keyboard_Velocity_MIDI_Output_Device"},
        {"frame_17",
         "label_26 Keyboard_Pitch_Bend_Source Keyboard_Pitch_Bend_Gain Keyboard_Pitch_Bend_Offset "
         "Keyboard_Pitch_Bend_Curve Keyboard_Pitch_Bend_Min Keyboard_Pitch_Bend_Max "
         "Keyboard_Pitch_Bend_MIDI_Output_Device"},
        {"frame_18",
         "label_27 Keyboard_Channel_Pressure_Source Keyboard_Channel_Pressure_Gain "
         "Keyboard_Channel_Pressure_Offset Keyboard_Channel_Pressure_Curve "
         "Keyboard_Channel_Pressure_Min Keyboard_Channel_Pressure_Max "
         "Keyboard_Channel_Pressure_MIDI_Output_Device"},
        {"frame_19",
         "label_44 Keyboard_CC_00_Control_Number Keyboard_CC_00_Source Keyboard_CC_00_Gain "
         "Keyboard_CC_00_Offset Keyboard_CC_00_Curve Keyboard_CC_00_Min Keyboard_CC_00_Max "
         "Keyboard_CC_00_MIDI_Output_Device"},
        {"frame_35",
         "label_45 Keyboard_CC_01_Control_Number Keyboard_CC_01_Source Keyboard_CC_01_Gain "
         "Keyboard_CC_01_Offset Keyboard_CC_01_Curve Keyboard_CC_01_Min Keyboard_CC_01_Max "
         "Keyboard_CC_01_MIDI_Output_Device"},
        {"frame_36",
         "label_46 Keyboard_CC_02_Control_Number Keyboard_CC_02_Source Keyboard_CC_02_Gain "
         "Keyboard_CC_02_Offset Keyboard_CC_02_Curve Keyboard_CC_02_Min Keyboard_CC_02_Max "
         "Keyboard_CC_02_MIDI_Output_Device"},
        {"frame_24",
         "label_34 Keyboard_Poly_Aftertouch_Source Keyboard_Poly_Aftertouch_Gain "
         "Keyboard_Poly_Aftertouch_Offset Keyboard_Poly_Aftertouch_Curve "
         "Keyboard_Poly_Aftertouch_Min Keyboard_Poly_Aftertouch_Max "
         "Keyboard_Poly_Aftertouch_MIDI_Output_Device"},
        {"frame_3", "label_73 plainTextEdit"},
        {"frame_37", "Keyboard_Global_Key_Selection_Criteria"},
        {"frame_30", "Keyboard_Global_USB_1_Channel Keyboard_Global_USB_2_Channel label_8 label_70"},
        {"frame_31",
         "Keyboard_Global_Channel_Rotation_Active label_77 Keyboard_Global_Polyphony_Number "
         "label_74"},
        {"tab_seq",
         "Tab_seq_bg SEQ_settings_label seq_line label_149 label_52 label_63 label_72 label_113 "
         "label_114 SEQ_sequencer_settings label_99 label_142 frame_38 label_58 SEQ_swing "
         "SEQ_track_settings_label track_line label_148 label_86 label_78 label_110 label_111 "
         "label_116 label_109 label_108 label_117 label_112 SEQ_track_1 SEQ_track_2 SEQ_track_3 "
         "tt_seqTab"},
        {"SEQ_sequencer_settings",
         "SEQ_tempo SEQ_clock_source SEQ_clock_dest Keyboard_Global_CV_Clock_3_Mode "
         "SEQ_CV_Clock_Divide"},
        {"frame_38", "Keyboard_Global_Transpose"},
        {"SEQ_track_1",
         "SEQ_track_1_gate label_43 SEQ_track_1_mode SEQ_track_1_division SEQ_track_1_seq_pattern "
         "SEQ_track_1_length SEQ_track_1_dest SEQ_track_1_midi_ch SEQ_track_1_poly "
         "SEQ_track_1_arp_pattern SEQ_track_1_dot SEQ_track_1_chain label_119 "
         "Keyboard_Global_Program_Change_A coverup1"},
        {"SEQ_track_2",
         "SEQ_track_2_mode SEQ_track_2_poly SEQ_track_2_seq_pattern SEQ_track_2_dot "
         "SEQ_track_2_gate SEQ_track_2_length SEQ_track_2_division SEQ_track_2_arp_pattern "
         "SEQ_track_2_dest SEQ_track_2_midi_ch SEQ_track_2_chain label_120 "
         "Keyboard_Global_Program_Change_B label_53 coverup1_2"},
        {"SEQ_track_3",
         "SEQ_track_3_mode SEQ_track_3_poly SEQ_track_3_seq_pattern SEQ_track_3_dot "
         "SEQ_track_3_gate SEQ_track_3_length SEQ_track_3_division SEQ_track_3_arp_pattern "
         "SEQ_track_3_dest SEQ_track_3_midi_ch SEQ_track_3_chain label_121 "
         "Keyboard_Global_Program_Change_C label_56 coverup1_3"},
        {"tab_cv",
         "Tab_cv_bg label_89 label_102 frame_47 label_90 label_98 frame_50 label_91 label_93 "
         "frame_51 MIDI_To_CV_Label label_66 label_35 label_49 label_62 frame_5 label_130 label_10 "
         "label_11 label_12 label_41 label_40 label_16 label_13 label_15 label_14 frame_8 frame_10 "
         "frame_11 frame_12 CV_To_MIDI_Label label_59 label_60 label_67 label_36 frame_25 "
         "label_129 label_17 label_18 label_19 label_42 label_47 label_23 label_20 label_22 "
         "label_21 frame_14 frame_15 tt_cvTab"},
        {"frame_47", "CV_Pitch_Scaling_Scheme"},
        {"frame_50", "CV_Gate_Articulation"},
        {"frame_51", "CV_Gate_S_Trig"},
        {"frame_8",
         "CV_Out_Gate_MIDI_Input_Device CV_Out_Gate_Channel CV_Out_Gate_MIDI_Input_Type "
         "CV_Out_Gate_Gain CV_Out_Gate_Offset CV_Out_Gate_Curve CV_Out_Gate_Min CV_Out_Gate_Max "
         "label_28"},
        {"frame_10",
         "CV_Out_CV_1_MIDI_Input_Device CV_Out_CV_1_Channel CV_Out_CV_1_MIDI_Input_Type "
         "CV_Out_CV_1_Gain CV_Out_CV_1_Offset CV_Out_CV_1_Curve CV_Out_CV_1_Min CV_Out_CV_1_Max "
         "label_29"},
        {"frame_11",
         "CV_Out_CV_2_MIDI_Input_Device CV_Out_CV_2_Channel CV_Out_CV_2_MIDI_Input_Type "
         "CV_Out_CV_2_Gain CV_Out_CV_2_Offset CV_Out_CV_2_Curve CV_Out_CV_2_Min CV_Out_CV_2_Max "
         "label_30"},
        {"frame_12",
         "CV_Out_CV_3_MIDI_Input_Device CV_Out_CV_3_Channel CV_Out_CV_3_MIDI_Input_Type "
         "CV_Out_CV_3_Gain CV_Out_CV_3_Offset CV_Out_CV_3_Curve CV_Out_CV_3_Min CV_Out_CV_3_Max "
         "label_31"},
        {"frame_14",
         "label_32 CV_In_CV_1_Channel CV_In_CV_1_CC_Number CV_In_CV_1_Gain CV_In_CV_1_Offset "
         "CV_In_CV_1_Curve CV_In_CV_1_Min CV_In_CV_1_Max CV_In_CV_1_MIDI_Output_Device"},
        {"frame_15",
         "label_33 CV_In_CV_2_Channel CV_In_CV_2_CC_Number CV_In_CV_2_Gain CV_In_CV_2_Offset "
         "CV_In_CV_2_Curve CV_In_CV_2_Min CV_In_CV_2_Max CV_In_CV_2_MIDI_Output_Device"},
        {"tab_ctl",
         "frame_controller frame_ctl_usb Edit_Panes outputDeviceLable Tab_ctl_bg label_125 "
         "label_126 label_127 label_128 outputDeviceLable_2 tt_ctlTab"},
        {"frame_controller",
         "label_6 Key_Highlight_0 Key_Highlight_2 Key_Highlight_4 Key_Highlight_5 Key_Highlight_7 "
         "Key_Highlight_9 Key_Highlight_11 Key_Highlight_12 Key_Highlight_14 Key_Highlight_16 "
         "Key_Highlight_17 Key_Highlight_19 Key_Highlight_21 Key_Highlight_23 Key_Highlight_24 "
         "Key_Highlight_1 Key_Highlight_3 Key_Highlight_6 Key_Highlight_8 Key_Highlight_10 "
         "Key_Highlight_13 Key_Highlight_15 Key_Highlight_18 Key_Highlight_20 Key_Highlight_22 "
         "Bend_Highlight"},
        {"frame_ctl_usb", "Controller_Global_MIDI_Output_Device"},
        {"Edit_Panes", "keyEditPanes bendEditPanes"},
        {"keyEditPanes", "noteToggleFrame frame_20 frame_21"},
        {"noteToggleFrame",
         "Controller_Key_Note_Number label_50 Controller_Key_Note_Velocity label_68 "
         "Controller_Key_Toggle_On_Off label_55 Controller_Key_Toggle_Control_Number label_82 "
         "Controller_Key_Toggle_Value label_81 Controller_Key_Toggle_Return_Value label_83"},
        {"frame_20",
         "Controller_Key_Pressure_Control_Number label_51 Controller_Key_Pressure_Return_Value "
         "label_79 Controller_Key_Tilt_Control_Number label_54 Controller_Key_Tilt_Return_Value "
         "label_80"},
        {"frame_21",
         "Controller_Key_Keyboard_Layer_Enable_Disable "
         "Controller_Key_Controller_Layer_Enable_Disable Controller_Key_Channel label_48"},
        {"bendEditPanes", "noteToggleFrame_2 frame_23 frame_26"},
        {"noteToggleFrame_2", "Controller_Bend_Pad_Note_Number label_57 Controller_Bend_Pad_Note_Velocity label_71"},
        {"frame_23",
         "Controller_Bend_Pad_Pressure_Control_Number label_104 "
         "Controller_Bend_Pad_Pressure_Return_Value label_103 "
         "Controller_Bend_Pad_Tilt_Control_Number label_105 Controller_Bend_Pad_Tilt_Return_Value "
         "label_106"},
        {"frame_26",
         "Controller_Bend_Pad_Keyboard_Layer_Enable_Disable label_107 "
         "Controller_Bend_Pad_Controller_Layer_Enable_Disable label_118 "
         "Controller_Bend_Pad_Channel label_61"},
        {"tab_settings", "Keyboard_Global_Program_Change_D Tab_settings_bg tt_settingsTab led_frame Editor_Frame"},
        {"led_frame",
         "led_bg led_red_bg led_label_138 Keyboard_Global_LED_Mode led_label_75 "
         "Keyboard_Global_LED_Remote_Channel led_label_76 SEQ_dim_keys led_label_114 "
         "SEQ_bright_keys led_label_115"},
        {"Editor_Frame", "led_bg_2 led_red_bg_2 label_92 midi_outputs led_label_148"},
        {"Library_Frame", "frame_45"},
        {"frame_45", "deletePreset newPreset presetLibraryList revertButton saveButton"},
};

// Splits a space-separated name list. SkipEmptyParts drops the blank pieces that a doubled or
// trailing space would make, such as the trailing space that ends kTabChain.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Value widgets that stand for no preset key.
const char kKeyless[] = "Keyboard_Velocity_Source CV_Out_Gate_Gain CV_Out_Gate_Offset CV_Out_Gate_Curve "
                        "CV_Out_Gate_Min CV_Out_Gate_Max CV_Out_Gate_MIDI_Input_Type SEQ_dim_keys "
                        "SEQ_bright_keys midi_outputs";

// Expected Tab order across all pages, one stop per name. tabChain insists on exactly 171 names
// and checks each adjacent pair, 170 steps, so inserting a name changes the count and the two
// steps around it.
const char kTabChain[] =
    "tabWidget Keyboard_Velocity_Gain Keyboard_Velocity_Offset Keyboard_Velocity_Curve "
    "Keyboard_Velocity_Min Keyboard_Velocity_Max Keyboard_Velocity_MIDI_Output_Device "
    "Keyboard_Pitch_Bend_Source Keyboard_Pitch_Bend_Gain Keyboard_Pitch_Bend_Offset "
    "Keyboard_Pitch_Bend_Curve Keyboard_Pitch_Bend_Min Keyboard_Pitch_Bend_Max "
    "Keyboard_Pitch_Bend_MIDI_Output_Device Keyboard_Channel_Pressure_Source "
    "Keyboard_Channel_Pressure_Gain Keyboard_Channel_Pressure_Offset Keyboard_Channel_Pressure_Curve "
    "Keyboard_Channel_Pressure_Min Keyboard_Channel_Pressure_Max "
    "Keyboard_Channel_Pressure_MIDI_Output_Device Keyboard_Poly_Aftertouch_Source "
    "Keyboard_Poly_Aftertouch_Gain Keyboard_Poly_Aftertouch_Offset Keyboard_Poly_Aftertouch_Curve "
    "Keyboard_Poly_Aftertouch_Min Keyboard_Poly_Aftertouch_Max "
    "Keyboard_Poly_Aftertouch_MIDI_Output_Device Keyboard_CC_00_Control_Number Keyboard_CC_00_Source "
    "Keyboard_CC_00_Gain Keyboard_CC_00_Offset Keyboard_CC_00_Curve Keyboard_CC_00_Min Keyboard_CC_00_Max "
    "Keyboard_CC_00_MIDI_Output_Device Keyboard_CC_01_Control_Number Keyboard_CC_01_Source "
    "Keyboard_CC_01_Gain Keyboard_CC_01_Offset Keyboard_CC_01_Curve Keyboard_CC_01_Min Keyboard_CC_01_Max "
    "Keyboard_CC_01_MIDI_Output_Device Keyboard_CC_02_Control_Number Keyboard_CC_02_Source "
    "Keyboard_CC_02_Gain Keyboard_CC_02_Offset Keyboard_CC_02_Curve Keyboard_CC_02_Min Keyboard_CC_02_Max "
    "Keyboard_CC_02_MIDI_Output_Device Keyboard_Global_USB_1_Channel Keyboard_Global_USB_2_Channel "
    "Keyboard_Global_Channel_Rotation_Active Keyboard_Global_Polyphony_Number Keyboard_Global_Mode "
    "Keyboard_Global_Transpose Keyboard_Global_LED_Mode Keyboard_Global_LED_Remote_Channel "
    "Keyboard_Global_Bend_Pad_Sensitivity presetLibraryList deletePreset newPreset revertButton "
    "saveButton syncPreset0 syncPreset1 syncPreset2 syncPreset3 Keyboard_Velocity_Source "
    "Controller_Key_Note_Number Controller_Key_Note_Velocity Controller_Key_Toggle_On_Off "
    "Controller_Key_Toggle_Control_Number Controller_Key_Toggle_Value Controller_Key_Toggle_Return_Value "
    "Controller_Global_MIDI_Output_Device Controller_Key_Pressure_Control_Number "
    "Controller_Key_Pressure_Return_Value Controller_Key_Tilt_Control_Number "
    "Controller_Key_Tilt_Return_Value Controller_Key_Keyboard_Layer_Enable_Disable "
    "Controller_Key_Controller_Layer_Enable_Disable Controller_Key_Channel "
    "Controller_Bend_Pad_Note_Number Controller_Bend_Pad_Note_Velocity "
    "Controller_Bend_Pad_Pressure_Control_Number Controller_Bend_Pad_Pressure_Return_Value "
    "Controller_Bend_Pad_Tilt_Control_Number Controller_Bend_Pad_Tilt_Return_Value "
    "Controller_Bend_Pad_Keyboard_Layer_Enable_Disable "
    "Controller_Bend_Pad_Controller_Layer_Enable_Disable Controller_Bend_Pad_Channel Bend_Highlight "
    "Key_Highlight_0 Key_Highlight_1 Key_Highlight_2 Key_Highlight_3 Key_Highlight_4 Key_Highlight_5 "
    "Key_Highlight_6 Key_Highlight_7 Key_Highlight_8 Key_Highlight_9 Key_Highlight_10 Key_Highlight_11 "
    "Key_Highlight_12 Key_Highlight_13 Key_Highlight_14 Key_Highlight_15 Key_Highlight_16 "
    "Key_Highlight_17 Key_Highlight_18 Key_Highlight_19 Key_Highlight_20 Key_Highlight_21 "
    "Key_Highlight_22 Key_Highlight_23 Key_Highlight_24 CV_Out_Gate_Channel CV_Out_Gate_MIDI_Input_Type "
    "CV_Out_Gate_Gain CV_Out_Gate_Max CV_Out_CV_1_MIDI_Input_Device CV_Out_CV_1_Channel "
    "CV_Out_CV_1_MIDI_Input_Type CV_Out_CV_1_Gain CV_Out_CV_1_Offset CV_Out_CV_1_Curve CV_Out_CV_1_Min "
    "CV_Out_CV_1_Max CV_Out_CV_2_MIDI_Input_Device CV_Out_CV_2_Channel CV_Out_CV_2_MIDI_Input_Type "
    "CV_Out_CV_2_Gain CV_Out_CV_2_Offset CV_Out_CV_2_Curve CV_Out_CV_2_Min CV_Out_CV_2_Max "
    "CV_Out_CV_3_MIDI_Input_Device CV_Out_CV_3_Channel CV_Out_CV_3_MIDI_Input_Type CV_Out_CV_3_Gain "
    "CV_Out_CV_3_Offset CV_Out_CV_3_Curve CV_Out_CV_3_Min CV_Out_CV_3_Max CV_In_CV_1_Channel "
    "CV_In_CV_1_CC_Number CV_In_CV_1_Gain CV_In_CV_1_Offset CV_In_CV_1_Curve CV_In_CV_1_Min "
    "CV_In_CV_1_Max CV_In_CV_1_MIDI_Output_Device CV_In_CV_2_Channel CV_In_CV_2_CC_Number CV_In_CV_2_Gain "
    "CV_In_CV_2_Offset CV_In_CV_2_Curve CV_In_CV_2_Min CV_In_CV_2_Max CV_In_CV_2_MIDI_Output_Device "
    "CV_Gate_Articulation CV_Pitch_Scaling_Scheme CV_Out_Gate_Min CV_Out_Gate_MIDI_Input_Device "
    "CV_Out_Gate_Offset CV_Out_Gate_Curve CV_Gate_S_Trig ";

// Splits at the commas that stand outside braces.
QStringList splitTop(const QString &text)
{
    // Starts with one empty piece so characters before the first top-level comma have somewhere to
    // go. Empty input therefore yields a list holding one empty string, not an empty list.
    QStringList out{QString()};
    int depth = 0;
    for (QChar c : text) {
        // Brace depth: '{' adds one and '}' removes one, so a comma separates only at depth zero.
        // In 'A_{x,y}_B,C' the comma after x is at depth 1 and stays, while the one before C is at
        // depth 0 and splits.
        depth += c == QLatin1Char('{') ? 1 : c == QLatin1Char('}') ? -1 : 0;
        // A top-level comma opens a new piece and is itself dropped; every other character, braces
        // included, is appended to the current piece.
        if (c == QLatin1Char(',') && depth == 0)
            out << QString();
        else
            out.last() += c;
    }
    return out;
}

// "A_{x,y}_B,C" -> A_x_B, A_y_B, C
QStringList expand(const QString &pattern)
{
    // Top-level alternatives are expanded one by one and joined in order. For example,
    // 'A_{x,y}_B,C' splits into 'A_{x,y}_B' and 'C', which give A_x_B, A_y_B, C.
    const QStringList parts = splitTop(pattern);
    if (parts.size() > 1) {
        QStringList out;
        for (const QString &part : parts)
            out += expand(part);
        return out;
    }
    // With no top-level comma, only the first brace group is replaced here; the recursive call on
    // each result handles later groups. 'Keyboard_CC_{00,01}_{Min,Max}' yields 00_Min, 00_Max,
    // 01_Min, 01_Max, in that order.
    const int open = pattern.indexOf(QLatin1Char('{'));
    // A pattern without braces is one literal name.
    if (open < 0)
        return {pattern};
    // The closing brace is searched for only from the opening one onward.
    const int close = pattern.indexOf(QLatin1Char('}'), open);
    QStringList out;
    // Inside the group every comma separates, so each alternative is spliced between the text
    // before '{' and the text after '}' and then expanded again.
    for (const QString &part : pattern.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        out += expand(pattern.left(open) + part + pattern.mid(close + 1));
    return out;
}

// Prefixes of the seven keyboard rows. Callers append a suffix such as '_Curve' after the closing
// brace, and expand() gives one name per row, Keyboard_Velocity_Curve first.
const char kKbRows[] = "{Keyboard_Velocity,Keyboard_Pitch_Bend,Keyboard_Channel_Pressure,"
                       "Keyboard_Poly_Aftertouch,Keyboard_CC_00,Keyboard_CC_01,Keyboard_CC_02}";
// The six CV rows, four outputs then two inputs. With '_Max' appended it expands to
// CV_Out_Gate_Max through CV_In_CV_2_Max.
const char kCvRows[] = "{CV_Out_Gate,CV_Out_CV_1,CV_Out_CV_2,CV_Out_CV_3,CV_In_CV_1,CV_In_CV_2}";

} // namespace

// QtTest runs these private slots in declaration order against one window built in initTestCase. A
// slot X_data adds rows, and X then runs once per row. controlsInViewAndApart, the one slot that
// switches pages on the shared window, puts the first pages back before it returns.
class TestFormStructure : public QObject
{
    Q_OBJECT

private slots:
    // Builds and shows the window that every later slot reads. If it fails, the remaining slots
    // are not run.
    void initTestCase();
    void cleanupTestCase();

    // Counts form widgets by class and by name. Its class totals come back as fixed sizes in
    // comboSettings, spinBoxesShowNoButtons, cursorsAndFonts and parameterWidgetsNamedAfterKeys.
    void census();
    void everyObjectUnderItsParent();
    void windowAndStartPages();
    void parameterWidgetsNamedAfterKeys();
    void comboItemCounts_data();
    void comboItemCounts();
    void comboSettings();
    void spinRanges_data();
    void spinRanges();
    void spinBoxesShowNoButtons();
    void geometry_data();
    void geometry();
    void controllerKeyButtons();
    void stacking_data();
    void stacking();
    void tabChain();
    void neverSeen_data();
    void neverSeen();
    void coversLieOnTop();
    void controlsInViewAndApart();
    void cursorsAndFonts();
    void trackNumbersUnderTheLabelSheet();
    void gainPalettes();
    void picturesLoaded_data();
    void picturesLoaded();
    void styleSheetResources();
    void fontsMapped();

private:
    // Finds a named descendant of type T anywhere under the window. Zero matches and several
    // matches both give nullptr, so a duplicated name fails the caller's QVERIFY instead of
    // silently picking one.
    template<typename T = QWidget>
    T *w(const QString &name) const
    {
        const QList<T *> found = window->findChildren<T *>(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Named form widgets without framework parts: the common population for census, the coverage
    // count in everyObjectUnderItsParent, parameterWidgetsNamedAfterKeys and
    // controlsInViewAndApart.
    QList<QWidget *> formWidgets() const;

    // Owned here so cleanupTestCase can destroy the window and all its children with one reset.
    std::unique_ptr<QMainWindow> window;
    // setupUi fills this with raw pointers into the window's children, so they are valid only
    // between initTestCase and cleanupTestCase.
    Ui_MainWindow ui;
};

QList<QWidget *> TestFormStructure::formWidgets() const
{
    // The form's own objects carry names; the framework's inner parts are "qt_" or unnamed.
    QList<QWidget *> out;
    // The search is recursive, so widgets inside pages, stacked panes and nested frames are all
    // included.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        const QString name = child->objectName();
        // Any QToolButton is excluded whatever its name. A QToolButton placed on the form would
        // therefore escape census and the coverage count in everyObjectUnderItsParent.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !qobject_cast<QToolButton *>(child))
            out << child; // the tab bar's scroll buttons are the framework's too
    }
    return out;
}

void TestFormStructure::initTestCase()
{
    // Runs before setupUi so whatever it prepares is present while the form is built. Later slots
    // load pictures and .qss files through ':/' resource paths.
    VelkoraForms::initResources();
    window = std::make_unique<QMainWindow>();
    // This sheet is set before setupUi on purpose. windowAndStartPages asserts that the window's
    // sheet is empty afterwards, and fails if this one survives.
    window->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    ui.setupUi(window.get());
    // The window is shown so that later reads of isVisible, childAt and geometry come from a
    // realised window. qWaitForWindowExposed blocks until the window is exposed, and the verify
    // fails on timeout.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestFormStructure::cleanupTestCase()
{
    // Deletes the window and, with it, every widget that ui points to; nothing may use ui after
    // this.
    window.reset();
}

void TestFormStructure::census()
{
    // QMap sorts its keys, so a failing QCOMPARE prints classes and names in alphabetical order.
    QMap<QString, int> classes;
    QMap<QString, int> names;
    for (QWidget *child : formWidgets()) {
        // className() gives the most derived class. A QDoubleSpinBox counts only as
        // QDoubleSpinBox, never also as QAbstractSpinBox.
        ++classes[QString::fromLatin1(child->metaObject()->className())];
        ++names[child->objectName()];
    }
    // These totals reappear elsewhere: 71 combos in comboSettings, 90 + 16 = 106 spin boxes in
    // spinBoxesShowNoButtons, 35 + 9 = 44 buttons in cursorsAndFonts, and 71 + 90 + 16 + 9 + 3 =
    // 189 value widgets in parameterWidgetsNamedAfterKeys.
    const QMap<QString, int> expected = {
        {"QLabel", 165},        {"QSpinBox", 90},       {"QComboBox", 71},      {"QFrame", 47},
        {"QPushButton", 35},    {"QDoubleSpinBox", 16}, {"QCheckBox", 9},       {"QWidget", 8},
        {"QLineEdit", 3},       {"QTabWidget", 1},      {"QStackedWidget", 1},  {"QPlainTextEdit", 1},
        {"QListWidget", 1},
    };
    // Exact map equality: an extra class, a missing class or any different count fails.
    QCOMPARE(classes, expected);
    int total = 0;
    // The expected counts sum to 448 widgets.
    for (int n : expected)
        total += n;
    // The two numbers are equal only when none of the 448 widgets shares a name, since each
    // duplicate pair leaves the map one key short.
    QCOMPARE(names.size(), total);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + QLatin1String(" is not unique")));
}

void TestFormStructure::everyObjectUnderItsParent()
{
    QSet<QString> listed;
    for (const Family &family : kFamilies) {
        const QString parentName = QString::fromLatin1(family.parent);
        const QStringList children = words(family.children);
        // The window is the root and is not among its own children, so MainWindow is taken
        // directly instead of through w().
        QWidget *parent = parentName == QLatin1String("MainWindow") ? window.get() : w(parentName);
        QVERIFY2(parent, family.parent);
        QStringList actual;
        // Pages are compared by index, in order. The pages of a QTabWidget live in its internal
        // stack, so children() of the tab widget itself would not list them.
        if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
            for (int i = 0; i < tabs->count(); ++i)
                actual << tabs->widget(i)->objectName();
            QCOMPARE(actual, children);
        } else if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
            for (int i = 0; i < stack->count(); ++i)
                actual << stack->widget(i)->objectName();
            QCOMPARE(actual, children);
        } else {
            // For any other parent, only direct widget children count, with the same name filter
            // as formWidgets. Both lists are sorted, so creation order does not matter here; the
            // stacking slot checks order.
            for (QObject *child : parent->children()) {
                auto *widget = qobject_cast<QWidget *>(child);
                if (widget && !widget->objectName().startsWith(QLatin1String("qt_"))
                    && !widget->objectName().isEmpty())
                    actual << widget->objectName();
            }
            QStringList sortedActual = actual, sortedChildren = children;
            sortedActual.sort();
            sortedChildren.sort();
            QCOMPARE(sortedActual, sortedChildren);
        }
        for (const QString &child : children)
            listed.insert(child);
    }
    // Every listed name was found under its parent above. Matching the size of formWidgets (448
    // per census) shows that no named form widget is left out of kFamilies, centralWidget included
    // via the MainWindow entry.
    QCOMPARE(listed.size(), formWidgets().size());
}

void TestFormStructure::windowAndStartPages()
{
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // The size and minimum size come from the form; nothing resizes the window after initTestCase.
    QCOMPARE(window->size(), QSize(850, 465));
    QCOMPARE(window->minimumSize(), QSize(600, 360));
    QCOMPARE(window->font().family(), QStringLiteral("Arial"));
    QCOMPARE(window->font().pointSize(), 12);
    QVERIFY(window->styleSheet().isEmpty()); // the build replaces any sheet set before it
    QCOMPARE(window->centralWidget(), ui.centralWidget);
    QCOMPARE(ui.tabWidget->count(), 5);
    // The first page and first pane are the starting state, which controlsInViewAndApart restores
    // after switching.
    QCOMPARE(ui.tabWidget->currentWidget(), ui.tab_kb);
    QCOMPARE(ui.Edit_Panes->currentWidget(), ui.keyEditPanes);
    QCOMPARE(ui.tabWidget->font().pointSize(), 10);
    // With an Ignored horizontal policy, the tab widget's size hint plays no part in the width a
    // layout gives it.
    QCOMPARE(ui.tabWidget->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(ui.tabWidget->elideMode(), Qt::ElideRight);
    QVERIFY(!ui.tabWidget->tabsClosable());
    QVERIFY(!ui.tabWidget->isMovable());
    // The form itself puts no entries into the library list.
    QVERIFY(ui.presetLibraryList->count() == 0);
    QCOMPARE(ui.presetLibraryList->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(ui.presetLibraryList->dragDropMode(), QAbstractItemView::NoDragDrop);
    QCOMPARE(ui.presetLibraryList->lineWidth(), 0);
    QVERIFY(ui.plainTextEdit->isReadOnly());
    QCOMPARE(ui.plainTextEdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.plainTextEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The three chain fields accept at most 8 characters and start disabled; neverSeen also
    // expects each one to lie under its track's coverup widget.
    for (QLineEdit *chain : {ui.SEQ_track_1_chain, ui.SEQ_track_2_chain, ui.SEQ_track_3_chain}) {
        QCOMPARE(chain->maxLength(), 8);
        QVERIFY(!chain->isEnabled());
    }
}

void TestFormStructure::parameterWidgetsNamedAfterKeys()
{
    // The preset library's default map is the list of keys; keep its files out of the way.
    QTemporaryDir home;
    // On XDG platforms these variables steer QStandardPaths data and config locations into home.
    // qputenv changes the process environment, so they stay set for the slots that follow, even
    // after home is removed at scope end.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QLatin1String("/config")));
    // Native-format user-scope QSettings files are redirected into the same temporary tree.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QLatin1String("/config"));
    // Set before PresetManager is built, because default QSettings and application-specific
    // QStandardPaths locations are derived from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
    // Built after all the redirections above; only its defaultParamMap is read.
    PresetManager presets;
    // The default map holds 538 keys, and most of them have no widget on this form.
    QCOMPARE(presets.defaultParamMap.size(), 538);

    const QStringList valueClasses = {"QComboBox", "QSpinBox", "QDoubleSpinBox", "QCheckBox", "QLineEdit"};
    QSet<QString> keyed;
    // Each key is looked up as an object name. More than one match would make the key's widget
    // ambiguous; no match is allowed and simply skipped.
    for (const QString &key : presets.defaultParamMap.keys()) {
        const QList<QWidget *> found = window->findChildren<QWidget *>(key);
        QVERIFY2(found.size() <= 1, qPrintable(key));
        if (found.isEmpty())
            continue;
        // A widget named after a key must be one that holds a value, never a label or a frame.
        QVERIFY2(valueClasses.contains(QString::fromLatin1(found.first()->metaObject()->className())),
                 qPrintable(key));
        keyed.insert(key);
    }
    // 157 of the 538 keys have widgets. With the 10 keyless names and the 22 pane widgets counted
    // below, that makes 189, the census total of the five value classes.
    QCOMPARE(keyed.size(), 157);
    // Names that must not turn out to be keyed widgets; each one fails if a key of that name gains
    // a widget on the form.
    for (const QString &absent : QStringList{"Keyboard_CC_03_Source", "Keyboard_CC_03_MIDI_Output_Device",
                                  "Keyboard_Global_Velocity_Active", "SEQ_KB_lower", "SEQ_track_1_transp",
                                  "Controller_Key_0_Note_Number", "Controller_Bend_Pad_00_Channel",
                                  "Preset_Name"})
        QVERIFY2(!keyed.contains(absent), qPrintable(absent));

    // Every other value widget is keyless on purpose or belongs to the controller pane.
    const QStringList keyless = words(kKeyless);
    // Each keyless name must exist as a unique widget and must not be a preset key, so this list
    // cannot hide a widget that should have been keyed.
    for (const QString &name : keyless) {
        QVERIFY2(w(name), qPrintable(name));
        QVERIFY2(!presets.defaultParamMap.contains(name), qPrintable(name));
    }
    // Counts value widgets that are neither keyed nor in the keyless list.
    int pane = 0;
    for (QWidget *widget : formWidgets()) {
        const QString name = widget->objectName();
        if (!valueClasses.contains(QString::fromLatin1(widget->metaObject()->className())))
            continue;
        if (keyed.contains(name) || keyless.contains(name))
            continue;
        // Any such widget must start with Controller_Key_ or Controller_Bend_Pad_ followed by an
        // upper-case letter, as in Controller_Key_Channel. Controller_Key_0_Note_Number would not
        // match, because a digit follows the prefix.
        QVERIFY2(QRegularExpression(QStringLiteral("^Controller_(Key|Bend_Pad)_[A-Z][A-Za-z_]+$"))
                         .match(name).hasMatch(),
                 qPrintable(name));
        ++pane;
    }
    // Exactly 22. A new unkeyed value widget elsewhere fails the pattern above; one added inside
    // the panes changes this count.
    QCOMPARE(pane, 22);
}

void TestFormStructure::comboItemCounts_data()
{
    // 'names' is an expand() pattern, so one row can cover several combos that share an item
    // count.
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("count");
    // kKbRows + '_Curve' expands to the seven keyboard curve combos, each expected to hold 8
    // items.
    QTest::newRow("curves") << QString::fromLatin1(kKbRows) + "_Curve" << 8;
    QTest::newRow("cv curves") << QString::fromLatin1(kCvRows) + "_Curve" << 8;
    QTest::newRow("keyboard outputs") << QString::fromLatin1(kKbRows) + "_MIDI_Output_Device" << 3;
    QTest::newRow("velocity source") << "Keyboard_Velocity_Source" << 1;
    // Velocity is left out of this brace list because its source combo has a row of its own with a
    // single item.
    QTest::newRow("keyboard sources") << "Keyboard_{Pitch_Bend,CC_00,CC_01,CC_02}_Source" << 4;
    QTest::newRow("pressure source") << "Keyboard_Channel_Pressure_Source" << 2;
    QTest::newRow("poly source") << "Keyboard_Poly_Aftertouch_Source" << 3;
    QTest::newRow("key priority") << "Keyboard_Global_Key_Selection_Criteria" << 4;
    QTest::newRow("toggle mode") << "Keyboard_Global_Mode" << 3;
    QTest::newRow("routes") << "{SEQ_clock_dest,SEQ_track_1_dest,SEQ_track_2_dest,SEQ_track_3_dest,"
                               "Controller_Global_MIDI_Output_Device}" << 4;
    QTest::newRow("clock source") << "SEQ_clock_source" << 5;
    QTest::newRow("cv clock mode") << "Keyboard_Global_CV_Clock_3_Mode" << 3;
    QTest::newRow("cv clock divide") << "SEQ_CV_Clock_Divide" << 4;
    QTest::newRow("track mode") << "SEQ_track_{1,2,3}_mode" << 2;
    QTest::newRow("division") << "SEQ_track_{1,2,3}_division" << 6;
    QTest::newRow("sequence") << "SEQ_track_{1,2,3}_seq_pattern" << 9;
    // Track 1's channel combo has one item more than those of tracks 2 and 3: 17 against 16.
    QTest::newRow("channel with MPE") << "SEQ_track_1_midi_ch" << 17;
    QTest::newRow("channels") << "SEQ_track_{2,3}_midi_ch" << 16;
    QTest::newRow("poly") << "SEQ_track_{1,2,3}_poly" << 2;
    QTest::newRow("arp") << "SEQ_track_{1,2,3}_arp_pattern" << 10;
    QTest::newRow("dot") << "SEQ_track_{1,2,3}_dot" << 3;
    QTest::newRow("led refresh") << "Globals_LED_Refresh_Style" << 3;
    QTest::newRow("cv sources") << "CV_Out_{Gate,CV_1,CV_2,CV_3}_MIDI_Input_Device" << 13;
    // The gate's input-type combo holds 129 items, while each CV output's holds 132.
    QTest::newRow("gate type") << "CV_Out_Gate_MIDI_Input_Type" << 129;
    QTest::newRow("cv types") << "CV_Out_CV_{1,2,3}_MIDI_Input_Type" << 132;
    QTest::newRow("cv in outputs") << "CV_In_CV_{1,2}_MIDI_Output_Device" << 4;
    QTest::newRow("pitch scaling") << "CV_Pitch_Scaling_Scheme" << 3;
    QTest::newRow("thru ports") << "midi_outputs" << 1;
}

void TestFormStructure::comboItemCounts()
{
    QFETCH(QString, names);
    QFETCH(int, count);
    // A name that is missing, duplicated or not a QComboBox gives nullptr, because findChildren
    // filters by type as well as by name.
    for (const QString &name : expand(names)) {
        auto *combo = w<QComboBox>(name);
        QVERIFY2(combo, qPrintable(name));
        QCOMPARE(combo->count(), count);
        for (int i = 0; i < combo->count(); ++i) {
            // Items carry only text, with no icon and no UserRole data, so readers of these combos
            // get nothing beyond index and text.
            QVERIFY(combo->itemIcon(i).isNull());
            QVERIFY(!combo->itemData(i, Qt::UserRole).isValid());
        }
    }
}

void TestFormStructure::comboSettings()
{
    int items = 0;
    // Without a name filter this finds every combo, named or not. Equality with the census count
    // of 71 shows that none is unnamed.
    const QList<QComboBox *> combos = window->findChildren<QComboBox *>();
    QCOMPARE(combos.size(), 71);
    for (QComboBox *combo : combos) {
        const QString name = combo->objectName();
        // Items are summed over all combos and compared with 923 after the loop, so an item added
        // or removed anywhere shows up even without a row in comboItemCounts.
        items += combo->count();
        QVERIFY2(!combo->isEditable(), qPrintable(name));
        QCOMPARE(combo->maxVisibleItems(), 10);
        QCOMPARE(combo->iconSize(), QSize(0, 0));
        QVERIFY(combo->hasFrame());
        QCOMPARE(combo->modelColumn(), 0);
        QCOMPARE(combo->contextMenuPolicy(), Qt::DefaultContextMenu);
        QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(combo->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        // Before any preset is shown every combo stands on its first item, the
        // polyphony combos on "Mono", which is theirs.
        QCOMPARE(combo->currentIndex(), 0);
    }
    QCOMPARE(items, 923);

    // Exactly these six combos are disabled and every other one is enabled; the comparison below
    // checks both directions over all 71.
    const QStringList disabled = {"Keyboard_Velocity_Source", "SEQ_track_1_poly", "SEQ_track_2_poly",
                                  "SEQ_track_3_poly", "CV_Out_Gate_MIDI_Input_Type", "CV_Out_Gate_Curve"};
    for (QComboBox *combo : combos)
        QCOMPARE(combo->isEnabled(), !disabled.contains(combo->objectName()));
    // Only midi_outputs has its size-adjust policy checked.
    QCOMPARE(ui.midi_outputs->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void TestFormStructure::spinRanges_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("special");  // a special-value text shows at the minimum
    QTest::addColumn<bool>("enabled");

    // kb and cv are brace patterns. Appending '_Max' to each and joining them with a comma gives a
    // top-level list of 7 + 6 = 13 names.
    const QString kb = QString::fromLatin1(kKbRows), cv = QString::fromLatin1(kCvRows);
    QTest::newRow("max") << kb + "_Max," + cv + "_Max" << 0.0 << 127.0 << 127.0 << false << true;
    QTest::newRow("min") << kb + "_Min," + cv + "_Min" << 0.0 << 127.0 << 0.0 << false << true;
    QTest::newRow("offset") << kb + "_Offset," + cv + "_Offset" << -127.0 << 127.0 << 0.0 << false << true;
    // Fractional bounds: a QDoubleSpinBox is compared against them as they stand, while a QSpinBox
    // is compared after int() truncation, which turns -2.54 into -2.
    QTest::newRow("gain") << kb + "_Gain," + cv + "_Gain" << -2.54 << 2.54 << 1.0 << false << true;
    // Eleven channel boxes, each 1 to 16 starting at 1; the brace group holds the prefixes, and
    // '_Channel' is appended to each.
    QTest::newRow("channel")
        << "{CV_Out_Gate,CV_Out_CV_1,CV_Out_CV_2,CV_Out_CV_3,CV_In_CV_1,CV_In_CV_2,Controller_Key,"
           "Controller_Bend_Pad,Keyboard_Global_USB_1,Keyboard_Global_USB_2,Keyboard_Global_LED_Remote}_Channel"
        << 1.0 << 16.0 << 1.0 << false << true;
    QTest::newRow("cc number") << "Keyboard_CC_{00,01,02}_Control_Number,CV_In_CV_{1,2}_CC_Number"
                               << 0.0 << 127.0 << 0.0 << false << true;
    // The pane numbers start at -1 and show special text there, so their lowest value reads as
    // text instead of a number. The row covers 8 key names and 6 bend-pad names.
    QTest::newRow("pane numbers")
        << "Controller_Key_{Note_Number,Note_Velocity,Toggle_Control_Number,Toggle_Value,"
           "Pressure_Control_Number,Pressure_Return_Value,Tilt_Control_Number,Tilt_Return_Value},"
           "Controller_Bend_Pad_{Note_Number,Note_Velocity,Pressure_Control_Number,Pressure_Return_Value,"
           "Tilt_Control_Number,Tilt_Return_Value}"
        << -1.0 << 127.0 << -1.0 << true << true;
    // Toggle_Return_Value is kept out of the pane row above because it starts at 0 and shows no
    // special text.
    QTest::newRow("toggle return") << "Controller_Key_Toggle_Return_Value" << 0.0 << 127.0 << 0.0 << false
                                   << true;
    QTest::newRow("program change") << "Keyboard_Global_Program_Change_{A,B,C}" << -1.0 << 127.0 << -1.0
                                    << true << true;
    // Program change D is the odd one out: 10 to 250, value 12, and disabled. neverSeen also keeps
    // it under Tab_settings_bg.
    QTest::newRow("program change D") << "Keyboard_Global_Program_Change_D" << 10.0 << 250.0 << 12.0 << false
                                      << false;
    QTest::newRow("global gain") << "Globals_Gain" << 0.1 << 2.5 << 1.0 << false << true;
    QTest::newRow("pressure") << "Keyboard_Global_Pressure_Sensitivity" << 0.25 << 2.0 << 1.0 << false << true;
    QTest::newRow("bend pad") << "Keyboard_Global_Bend_Pad_Sensitivity" << 0.5 << 2.0 << 1.0 << false << true;
    QTest::newRow("on thresh") << "Globals_On_Thresh" << 2.0 << 20.0 << 2.0 << false << true;
    QTest::newRow("off thresh") << "Globals_Off_Thresh" << 1.0 << 127.0 << 1.0 << false << true;
    QTest::newRow("tilt") << "Globals_Tilt_Sensitivity" << 0.0 << 127.0 << 0.0 << false << true;
    QTest::newRow("bend range") << "Keyboard_Global_Pitch_Bend_Range" << 1.0 << 100.0 << 12.0 << false << true;
    QTest::newRow("polyphony") << "Keyboard_Global_Polyphony_Number" << 1.0 << 16.0 << 1.0 << false << true;
    QTest::newRow("transpose") << "Keyboard_Global_Transpose" << -12.0 << 12.0 << 0.0 << false << true;
    QTest::newRow("tempo") << "SEQ_tempo" << 5.0 << 255.0 << 120.0 << false << true;
    QTest::newRow("gate") << "SEQ_track_{1,2,3}_gate" << 0.0 << 100.0 << 0.0 << false << true;
    QTest::newRow("length") << "SEQ_track_{1,2,3}_length" << 1.0 << 32.0 << 1.0 << false << true;
    // Swing is disabled; neverSeen expects it under Tab_seq_bg, and cursorsAndFonts expects the
    // forbidden cursor on it.
    QTest::newRow("swing") << "SEQ_swing" << 0.0 << 100.0 << 0.0 << false << false;
    QTest::newRow("dim keys") << "SEQ_dim_keys" << 0.0 << 20.0 << 4.0 << false << true;
    QTest::newRow("bright keys") << "SEQ_bright_keys" << 0.0 << 20.0 << 20.0 << false << true;
}

void TestFormStructure::spinRanges()
{
    QFETCH(QString, names);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(bool, special);
    QFETCH(bool, enabled);
    const QStringList expanded = expand(names);
    QVERIFY(!expanded.isEmpty());
    for (const QString &name : expanded) {
        QWidget *widget = w(name);
        QVERIFY2(widget, qPrintable(name));
        // QSpinBox holds ints, so the double columns are truncated with int(); for example, -1.0
        // becomes -1 and 127.0 becomes 127.
        if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            QCOMPARE(spin->minimum(), int(minimum));
            QCOMPARE(spin->maximum(), int(maximum));
            QCOMPARE(spin->value(), int(value));
            QCOMPARE(spin->singleStep(), 1);
        } else {
            auto *dspin = qobject_cast<QDoubleSpinBox *>(widget);
            QVERIFY2(dspin, qPrintable(name));
            // QCOMPARE compares doubles fuzzily, so a value such as 2.54 read back from the box
            // matches the table.
            QCOMPARE(dspin->minimum(), minimum);
            QCOMPARE(dspin->maximum(), maximum);
            QCOMPARE(dspin->value(), value);
            // Every double box in the table shows two decimals and steps by 1.0, including those
            // whose whole range is under 2.
            QCOMPARE(dspin->decimals(), 2);
            QCOMPARE(dspin->singleStep(), 1.0);
        }
        // Reached only when widget is a QSpinBox or a QDoubleSpinBox, because a failing QVERIFY2
        // above returns; the static_cast to their common base rests on that.
        auto *box = static_cast<QAbstractSpinBox *>(widget);
        // The special text must be present exactly when 'special' is true; isEmpty() != special
        // encodes both directions in one test.
        QVERIFY2(box->specialValueText().isEmpty() != special, qPrintable(name));
        QCOMPARE(box->isEnabled(), enabled);
    }
}

void TestFormStructure::spinBoxesShowNoButtons()
{
    const QList<QAbstractSpinBox *> boxes = window->findChildren<QAbstractSpinBox *>();
    // 106 is census's 90 QSpinBox plus 16 QDoubleSpinBox. findChildren also counts unnamed boxes,
    // so equality shows there are none.
    QCOMPARE(boxes.size(), 106);
    for (QAbstractSpinBox *box : boxes) {
        QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // The alignment must equal this exact flag set, with no bit added or missing.
        QCOMPARE(box->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QVERIFY(!box->wrapping());
        QVERIFY(box->hasFrame());
    }
}

void TestFormStructure::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
    // Each row is named after its widget, so a failure names it. The rect is in the parent's
    // coordinates, as QWidget::geometry() reports them.
    auto row = [](const char *name, const char *parent, int x, int y, int width, int height) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                            << QRect(x, y, width, height);
    };
    // frame of the window
    row("Header_Frame", "centralWidget", 10, 10, 831, 61);
    row("Velkora_Connected_Frame", "Header_Frame", 174, 8, 12, 12);
    // x = 1200 lies beyond Header_Frame's 831-pixel width, so the combo is clipped out of view;
    // neverSeen checks this.
    row("Globals_LED_Refresh_Style", "Header_Frame", 1200, 20, 137, 20);
    row("Send_Frame", "centralWidget", 621, 330, 220, 127);
    row("syncPreset2", "Send_Button_Frame", 4, 41, 98, 33);
    row("syncPreset1", "Send_Button_Frame", 105, 5, 98, 33);
    // The overlay covers the whole button frame, starting one pixel above it; coversLieOnTop
    // checks that it takes the buttons' clicks.
    row("Velkora_Not_Connected", "Send_Button_Frame", 0, -1, 206, 81);
    row("Preset_Frame", "centralWidget", 10, 76, 606, 1431);
    row("tabWidget", "Preset_Frame", 2, 5, 601, 375);
    row("Library_Frame", "centralWidget", 621, 107, 220, 215);
    row("presetLibraryList", "frame_45", 4, 4, 200, 153);
    row("saveButton", "frame_45", 157, 163, 47, 31);
    row("Library_Pane_Label", "centralWidget", 632, 80, 201, 31);
    row("mainwindowbg", "centralWidget", 0, 0, 1200, 1200);
    // A zero-size rect: the label takes up no space at all.
    row("selectedPresetLabel", "Preset_Frame", 0, 0, 0, 0);
    // keyboard: row k at y = 26 + 30k, the poly aftertouch row fourth
    row("frame_16", "tab_kb", 6, 26, 482, 28);
    row("frame_24", "tab_kb", 6, 116, 482, 28);
    row("frame_36", "tab_kb", 6, 206, 482, 28);
    row("Keyboard_CC_01_Control_Number", "frame_35", 53, 4, 35, 20);
    row("Keyboard_Pitch_Bend_Source", "frame_17", 92, 4, 137, 20);
    row("Keyboard_CC_02_Max", "frame_36", 443, 4, 35, 20);
    // x = 483 already starts past the frame's 482-pixel width, and y = 500 lies far below its
    // 28-pixel height, so this combo is out of view.
    row("Keyboard_Velocity_MIDI_Output_Device", "frame_16", 483, 500, 101, 20);
    row("plainTextEdit", "frame_3", 25, 74, 81, 121);
    row("Keyboard_Global_Bend_Pad_Sensitivity", "tab_kb", 140, 308, 31, 20);
    row("Keyboard_Global_Mode", "tab_kb", 478, 318, 65, 20);
    row("Keyboard_Global_Pitch_Bend_Range", "tab_kb", 520, 293, 31, 20);
    // x = 1100 places frame_31 beyond the page, so its children, the polyphony box among them, are
    // hidden with it.
    row("frame_31", "tab_kb", 1100, 263, 97, 79);
    row("Keyboard_Global_Polyphony_Number", "frame_31", 70, 42, 21, 20);
    row("tt_keyboardTab", "tab_kb", 0, 0, 141, 20);
    // sequencer: track t at y = 170 + 59 (t - 1); track 2 one pixel further right
    row("SEQ_tempo", "SEQ_sequencer_settings", 8, 4, 60, 20);
    row("SEQ_CV_Clock_Divide", "SEQ_sequencer_settings", 339, 4, 62, 20);
    // Track 2 sits at 170 + 59 = 229 and track 3 at 170 + 118 = 288; track 1 is at 170.
    row("SEQ_track_2", "tab_seq", 6, 229, 590, 55);
    row("SEQ_track_3", "tab_seq", 6, 288, 590, 55);
    row("SEQ_track_1_mode", "SEQ_track_1", 55, 4, 101, 20);
    // x = 56 here against 55 for track 1's mode box is the one-pixel shift that the comment above
    // names.
    row("SEQ_track_2_poly", "SEQ_track_2", 56, 30, 101, 20);
    row("coverup1_2", "SEQ_track_2", 330, 30, 151, 20);
    row("SEQ_track_3_chain", "SEQ_track_3", 397, 30, 61, 19);
    row("Keyboard_Global_Program_Change_C", "SEQ_track_3", 467, 4, 30, 20);
    row("SEQ_swing", "tab_seq", 520, 120, 60, 20);
    row("SEQ_settings_label", "tab_seq", 6, 10, 531, 31);
    // A negative y lets the widget extend above its page's top edge; the tt_ widgets of the other
    // pages do the same.
    row("tt_seqTab", "tab_seq", 110, -27, 81, 51);
    // CV: output row k at y = 85 + 30k, input row k at 284 + 30k
    row("frame_12", "tab_cv", 6, 175, 589, 28);
    row("frame_15", "tab_cv", 6, 314, 589, 28);
    row("CV_Out_CV_2_MIDI_Input_Type", "frame_11", 144, 4, 92, 20);
    row("label_31", "frame_12", 514, 6, 31, 16);
    row("CV_In_CV_2_MIDI_Output_Device", "frame_15", 472, 4, 108, 20);
    row("CV_In_CV_1_CC_Number", "frame_14", 150, 4, 40, 20);
    row("CV_Gate_S_Trig", "frame_51", 25, 3, 20, 20);
    // A frame one pixel high that spans almost the whole page width.
    row("frame_25", "tab_cv", 6, 257, 576, 1);
    row("tt_cvTab", "tab_cv", 199, -28, 101, 51);
    // controller
    row("label_6", "frame_controller", 18, 5, 553, 158);
    row("Bend_Highlight", "frame_controller", 24, 124, 31, 23);
    row("Edit_Panes", "tab_ctl", 6, 223, 596, 119);
    row("Controller_Key_Toggle_Return_Value", "noteToggleFrame", 208, 47, 35, 20);
    row("Controller_Key_Channel", "frame_21", 67, 79, 35, 20);
    row("Controller_Bend_Pad_Keyboard_Layer_Enable_Disable", "frame_26", 10, 10, 16, 20);
    row("Controller_Global_MIDI_Output_Device", "frame_ctl_usb", 65, 3, 116, 19);
    row("tt_ctlTab", "tab_ctl", 300, -25, 101, 41);
    // settings
    row("Keyboard_Global_Program_Change_D", "tab_settings", 560, 20, 31, 20);
    row("led_frame", "tab_settings", 22, 110, 277, 111);
    row("SEQ_bright_keys", "led_frame", 150, 67, 25, 20);
    row("midi_outputs", "Editor_Frame", 82, 56, 121, 20);
    row("tt_settingsTab", "tab_settings", 400, -30, 101, 41);
}

void TestFormStructure::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    QWidget *widget = w(name);
    QVERIFY(widget);
    // The parent is compared by name, so a widget moved into another frame fails even when its
    // rect is unchanged.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), rect);
}

void TestFormStructure::controllerKeyButtons()
{
    // White keys in a lower row, black keys above, both 27 x 66 at a 30 pixel pitch.
    const QList<int> black = {1, 3, 6, 8, 10, 13, 15, 18, 20, 22};
    // blackX lines up with black by index; for example, Key_Highlight_6 is third in black, so its
    // x is 222.
    const QList<int> blackX = {132, 162, 222, 252, 282, 342, 372, 432, 462, 492};
    int white = 0;
    for (int n = 0; n < 25; ++n) {
        auto *button = w<QPushButton>(QStringLiteral("Key_Highlight_%1").arg(n));
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), ui.frame_controller);
        QVERIFY(button->text().isEmpty());
        // b is the key's index in black, or -1 for a white key.
        const int b = black.indexOf(n);
        // White keys take x from a running count. Key_Highlight_12 follows the whites 0, 2, 4, 5,
        // 7, 9 and 11, so white is 7 and x = 117 + 210 = 327, which the check below repeats.
        const QRect expected = b >= 0 ? QRect(blackX.at(b), 18, 27, 66) : QRect(117 + 30 * white++, 91, 27, 66);
        QCOMPARE(button->geometry(), expected);
    }
    QCOMPARE(ui.Key_Highlight_12->x(), 327);
    QCOMPARE(ui.Key_Highlight_24->x(), 537);
    // Key 24 follows 14 whites, so x = 117 + 420 = 537. Its width is 27 and QRect's right edge is
    // inclusive, so right() = 537 + 27 - 1 = 563.
    QCOMPARE(ui.Key_Highlight_24->geometry().right(), 563);
}

void TestFormStructure::stacking_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("order");
    // Each row lists some of the parent's children from bottom to top. Children not named are
    // ignored, so only the relative order of the named ones is fixed.
    QTest::newRow("central") << "centralWidget"
                             << "mainwindowbg Header_Frame Send_Frame Preset_Frame Library_Frame Library_Pane_Label";
    QTest::newRow("header") << "Header_Frame"
                            << "label_69 Velkora_Connected_Label ZEM_logo Velkora_Connected_Frame "
                               "Globals_LED_Refresh_Style";
    QTest::newRow("send") << "Send_Button_Frame"
                          << "syncPreset0 syncPreset1 syncPreset2 syncPreset3 Velkora_Not_Connected";
    QTest::newRow("keyboard")
        << "tab_kb"
        << "Tab_kb_bg Keyboard_Global_Pitch_Bend_Range frame_16 frame_17 frame_18 frame_19 frame_35 "
           "frame_36 frame_24 frame_30 frame_31 label_84 label_95 label_100 frame_37 label_101 frame_toggle "
           "label_85 frame_3 label_137 label_4 label_2 label label_38 label_39 label_5 label_3 label_144 "
           "label_151 Globals_Off_Thresh Globals_On_Thresh Globals_Tilt_Sensitivity Globals_Gain label_145 "
           "label_143 label_146 label_140 label_152 tt_keyboardTab Keyboard_Global_Pressure_Sensitivity "
           "Keyboard_Global_Bend_Pad_Sensitivity label_153 label_154 Keyboard_Global_Mode label_141";
    QTest::newRow("sequencer")
        << "tab_seq"
        << "label_58 SEQ_swing Tab_seq_bg SEQ_sequencer_settings SEQ_settings_label SEQ_track_settings_label "
           "seq_line track_line SEQ_track_1 SEQ_track_2 SEQ_track_3 label_148 label_78 label_112 label_109 "
           "label_108 label_117 label_110 label_111 label_116 label_149 label_63 label_52 label_72 label_86 "
           "tt_seqTab frame_38 label_99 label_142 label_113 label_114";
    QTest::newRow("track 1")
        << "SEQ_track_1"
        << "SEQ_track_1_chain SEQ_track_1_gate label_43 SEQ_track_1_mode SEQ_track_1_division "
           "SEQ_track_1_seq_pattern SEQ_track_1_length SEQ_track_1_dest SEQ_track_1_midi_ch SEQ_track_1_poly "
           "SEQ_track_1_arp_pattern SEQ_track_1_dot label_119 Keyboard_Global_Program_Change_A coverup1";
    // children() keeps creation order unless a widget is raised or lowered, so for track 2 this
    // order is both its creation order and its stack.
    QTest::newRow("track 2 (creation order)")
        << "SEQ_track_2"
        << "SEQ_track_2_mode SEQ_track_2_poly SEQ_track_2_seq_pattern SEQ_track_2_dot SEQ_track_2_gate "
           "SEQ_track_2_length SEQ_track_2_division SEQ_track_2_arp_pattern SEQ_track_2_dest "
           "SEQ_track_2_midi_ch SEQ_track_2_chain label_120 Keyboard_Global_Program_Change_B label_53 "
           "coverup1_2";
    QTest::newRow("cv")
        << "tab_cv"
        << "Tab_cv_bg label_129 frame_8 frame_14 frame_10 frame_11 frame_12 frame_15 frame_47 MIDI_To_CV_Label "
           "frame_5 frame_25 CV_To_MIDI_Label label_35 label_36 label_49 label_59 label_60 label_62 frame_50 "
           "frame_51 label_67 label_66 label_89 label_90 label_91 label_17 label_18 label_19 label_42 "
           "label_47 label_23 label_20 label_22 label_21 label_130 label_10 label_11 label_12 label_41 "
           "label_40 label_16 label_13 label_15 label_14 label_102 label_98 label_93 tt_cvTab";
    QTest::newRow("controller")
        << "tab_ctl"
        << "Tab_ctl_bg Edit_Panes frame_controller frame_ctl_usb outputDeviceLable label_125 label_126 "
           "label_127 label_128 outputDeviceLable_2 tt_ctlTab";
    // Only a sample of keys, enough to fix the picture label below them and Bend_Highlight above
    // them.
    QTest::newRow("keys over the picture")
        << "frame_controller"
        << "label_6 Key_Highlight_0 Key_Highlight_2 Key_Highlight_24 Key_Highlight_1 Key_Highlight_22 "
           "Bend_Highlight";
    QTest::newRow("settings") << "tab_settings"
                              << "Keyboard_Global_Program_Change_D Tab_settings_bg tt_settingsTab led_frame "
                                 "Editor_Frame";
    QTest::newRow("led") << "led_frame"
                         << "led_bg SEQ_dim_keys led_label_115 led_red_bg SEQ_bright_keys led_label_76 "
                            "led_label_75 led_label_114 Keyboard_Global_LED_Remote_Channel led_label_138 "
                            "Keyboard_Global_LED_Mode";
    QTest::newRow("editor") << "Editor_Frame" << "led_bg_2 led_red_bg_2 label_92 midi_outputs led_label_148";
}

void TestFormStructure::stacking()
{
    // A widget's place among its siblings' children() is its place in the stack, lowest first.
    QFETCH(QString, parent);
    QFETCH(QString, order);
    // Split on single spaces without skipping blanks, so the order strings must not contain
    // doubled or trailing spaces.
    const QStringList expected = order.split(QLatin1Char(' '));
    QWidget *holder = w(parent);
    QVERIFY(holder);
    QStringList actual;
    // Keeps only the expected names, in children() order. A missing name shortens the list, and a
    // name used twice would appear twice; either way the comparison fails.
    for (QObject *child : holder->children())
        if (expected.contains(child->objectName()))
            actual << child->objectName();
    QCOMPARE(actual, expected);
}

void TestFormStructure::tabChain()
{
    // Tab goes to the next widget in the focus chain that takes focus by tab; the framework's
    // inner parts (the tab bar, a spin box's line edit) and widgets that take no focus are
    // passed over.
    const QStringList chain = words(kTabChain);
    // 171 stops, so any change in kTabChain's length is caught before the pairwise walk.
    QCOMPARE(chain.size(), 171);
    // Only widgets named in kFamilies count as stops, which leaves out the framework's own
    // focusable parts.
    QSet<QString> form;
    for (const Family &family : kFamilies)
        for (const QString &name : words(family.children))
            form.insert(name);
    // Follows nextInFocusChain until it reaches a widget that accepts Tab focus and belongs to the
    // form. If the walk cycles back to 'from', 'from' itself is returned and the comparison below
    // fails.
    auto nextStop = [&form](QWidget *from) {
        QWidget *next = from->nextInFocusChain();
        while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || !form.contains(next->objectName())))
            next = next->nextInFocusChain();
        return next;
    };
    // Checks pair i against i + 1, so the last name, CV_Gate_S_Trig, is never a starting point.
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget *from = w(chain.at(i));
        QWidget *to = w(chain.at(i + 1));
        QVERIFY2(from && to, qPrintable(chain.at(i)));
        // For a widget whose focus proxy is its own descendant, the forward walk would stop inside
        // it. This case is checked backwards from 'to' instead.
        if (from->focusProxy() && from->isAncestorOf(from->focusProxy())) {
            // A compound widget (the tab widget) keeps its insides in front of its follower.
            QWidget *before = to->previousInFocusChain();
            // Walking back from 'to' and skipping widgets that take no Tab focus, the walk must
            // reach 'from' or a descendant of it before any other tab stop.
            while (before != from && !from->isAncestorOf(before) && !(before->focusPolicy() & Qt::TabFocus))
                before = before->previousInFocusChain();
            QVERIFY2(before == from || from->isAncestorOf(before), qPrintable(chain.at(i)));
            continue;
        }
        QVERIFY2(nextStop(from) == to, qPrintable(chain.at(i) + QLatin1String(" -> ") + chain.at(i + 1)));
    }
}

void TestFormStructure::neverSeen_data()
{
    // Holders of parameter values that the user never sees: placed outside their parents, or
    // under an opaque sibling raised above them.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("covers");
    // An empty covers string means the widget must vanish through clipping by its ancestors alone.
    QTest::newRow("header holder") << "Globals_LED_Refresh_Style" << "";
    QTest::newRow("keyboard outputs") << QString::fromLatin1(kKbRows) + "_MIDI_Output_Device" << "";
    QTest::newRow("keyboard holders") << "Keyboard_Global_{USB_1_Channel,USB_2_Channel,Channel_Rotation_Active,"
                                         "Polyphony_Number},label_84,label_95"
                                      << "";
    // Each chain field and its label must lie wholly under the track's coverup sibling, which must
    // be above them in the stack.
    QTest::newRow("chain 1") << "SEQ_track_1_chain,label_119" << "coverup1";
    QTest::newRow("chain 2") << "SEQ_track_2_chain,label_120" << "coverup1_2";
    QTest::newRow("chain 3") << "SEQ_track_3_chain,label_121" << "coverup1_3";
    QTest::newRow("swing") << "SEQ_swing,label_58" << "Tab_seq_bg";
    // Tab_settings_bg counts as a cover only if it comes after program change D in children();
    // uncovered ignores covers below the widget.
    QTest::newRow("program change D") << "Keyboard_Global_Program_Change_D" << "Tab_settings_bg";
    QTest::newRow("save and send") << "saveAndSend" << "";
}

// What is left of a widget once its ancestors clip it, in its parent's coordinates.
static QRegion unclipped(QWidget *widget)
{
    // Starts in the parent's coordinates; each ancestor's rect is moved into those coordinates
    // before the intersection.
    QRect r = widget->geometry();
    QPoint offset;
    // Stops below the top-level window, so the window's own size never clips.
    for (QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        // offset sums the positions from the parent up to the previous ancestor. For a widget in
        // frame_16, tab_kb's rect is shifted by -(6, 26) into frame_16's coordinates.
        // Globals_LED_Refresh_Style at (1200, 20, 137, 20) is already empty after Header_Frame's
        // (0, 0, 831, 61).
        r &= p->rect().translated(-offset);
        offset += p->pos();
    }
    return r;
}

// Removes what the named siblings raised above the widget hide of it.
static QRegion uncovered(QWidget *widget, const QStringList &covers)
{
    QRegion seen = unclipped(widget);
    const QObjectList siblings = widget->parentWidget()->children();
    for (const QString &name : covers) {
        auto *cover = widget->parentWidget()->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        // A cover counts only if it is a direct sibling that comes after the widget in children(),
        // and so above it. A cover name that is not found is ignored.
        if (cover && siblings.indexOf(cover) > siblings.indexOf(widget))
            seen -= cover->geometry();
    }
    return seen;
}

void TestFormStructure::neverSeen()
{
    QFETCH(QString, names);
    QFETCH(QString, covers);
    // Covers are comma-separated sibling names; SkipEmptyParts turns an empty string into no
    // covers.
    const QStringList coverList = covers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : expand(names)) {
        QWidget *widget = w(name);
        QVERIFY2(widget, qPrintable(name));
        // Fails if any pixel of the widget is still visible after clipping and covers.
        QVERIFY2(uncovered(widget, coverList).isEmpty(), qPrintable(name));
    }
}

void TestFormStructure::coversLieOnTop()
{
    // Until the controller hides it, the overlay takes the clicks meant for the send buttons.
    for (QPushButton *button : {ui.syncPreset0, ui.syncPreset1, ui.syncPreset2, ui.syncPreset3}) {
        const QPoint centre = button->geometry().center();
        // childAt returns the topmost child at a point, so at each button's centre the overlay,
        // not the button, would get the click.
        QCOMPARE(ui.Send_Button_Frame->childAt(centre), ui.Velkora_Not_Connected);
    }
    // The pitch-bend range shows its top and bottom pixel rows under the toggle heading.
    const QRegion seen = uncovered(ui.Keyboard_Global_Pitch_Bend_Range, {"label_101", "label_141"});
    // With the middle hidden by the two labels, QRegion holds the top and bottom strips as two
    // separate rectangles.
    QCOMPARE(seen.rectCount(), 2);
    for (const QRect &row : seen)
        QCOMPARE(row.height(), 1);
    // The centre is in tab_kb coordinates, as childAt expects, and it must land on one of the two
    // labels.
    QWidget *hit = ui.tab_kb->childAt(ui.Keyboard_Global_Pitch_Bend_Range->geometry().center());
    QVERIFY(hit == ui.label_141 || hit == ui.label_101);
}

void TestFormStructure::controlsInViewAndApart()
{
    // Page by page, every control the user is meant to reach lies wholly inside its ancestors
    // and clear of its sibling controls; only the holders placed out of sight on purpose differ.
    QSet<QString> form, outOfSight;
    for (const Family &family : kFamilies)
        for (const QString &name : words(family.children))
            form.insert(name);
    // Holders hidden on purpose, most of them also checked in neverSeen. The pitch-bend range is
    // among them because coversLieOnTop finds it behind two labels.
    for (const QString &name :
         expand(QString::fromLatin1(kKbRows) + "_MIDI_Output_Device,Keyboard_Global_{USB_1_Channel,USB_2_Channel,"
                "Channel_Rotation_Active,Polyphony_Number,Pitch_Bend_Range,Program_Change_D},"
                "SEQ_track_{1,2,3}_chain,SEQ_swing,Globals_LED_Refresh_Style,saveAndSend"))
        outOfSight.insert(name);
    // Only user-operable kinds count; labels and plain frames may overlap freely.
    auto isControl = [](QWidget *widget) {
        return qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
               || qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
               || qobject_cast<QAbstractScrollArea *>(widget);
    };
    int checked = 0;
    // 5 tabs times 2 panes gives ten passes. Widgets outside the tab widget are visible in every
    // pass and checked each time.
    for (int tab = 0; tab < ui.tabWidget->count(); ++tab) {
        for (int pane = 0; pane < ui.Edit_Panes->count(); ++pane) {
            // Both indices are set before collecting widgets, because isVisible() depends on which
            // page and pane are current.
            ui.tabWidget->setCurrentIndex(tab);
            ui.Edit_Panes->setCurrentIndex(pane);
            QHash<QWidget *, QList<QWidget *>> byParent;
            for (QWidget *widget : formWidgets()) {
                const QString name = widget->objectName();
                // Hidden pages fail isVisible(), so a pass checks only the current tab's and
                // pane's controls plus those outside the tab widget.
                if (!form.contains(name) || outOfSight.contains(name) || !isControl(widget) || !widget->isVisible())
                    continue;
                // unclipped matches the full geometry only when no ancestor cuts off any part of
                // the widget.
                QVERIFY2(unclipped(widget) == QRegion(widget->geometry()), qPrintable(name));
                byParent[widget->parentWidget()] << widget;
                ++checked;
            }
            // Controls are compared pairwise only within one parent; controls in different frames
            // are not compared with each other.
            for (const QList<QWidget *> &siblings : qAsConst(byParent))
                for (int i = 0; i < siblings.size(); ++i)
                    for (int j = i + 1; j < siblings.size(); ++j)
                        QVERIFY2(!siblings.at(i)->geometry().intersects(siblings.at(j)->geometry()),
                                 qPrintable(siblings.at(i)->objectName() + " / " + siblings.at(j)->objectName()));
        }
    }
    // Goes back to the first page and pane, the state windowAndStartPages checked, for the slots
    // that follow.
    ui.tabWidget->setCurrentIndex(0);
    ui.Edit_Panes->setCurrentIndex(0);
    // checked counts per pass, so controls outside the tab widget, such as the send buttons, add
    // to it ten times.
    QVERIFY(checked > 200);
}

void TestFormStructure::cursorsAndFonts()
{
    const QStringList arrowCombos = {"Keyboard_Velocity_MIDI_Output_Device", "Keyboard_Velocity_Source",
                                     "CV_Out_Gate_MIDI_Input_Type", "CV_Out_Gate_Curve"};
    int pointing = 0, arial = 0, droid = 0;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        // The cursor must be set on the combo itself, which WA_SetCursor shows; an inherited
        // pointing hand would not count.
        const bool hand = combo->testAttribute(Qt::WA_SetCursor)
                          && combo->cursor().shape() == Qt::PointingHandCursor;
        QCOMPARE(hand, !arrowCombos.contains(combo->objectName()));
        pointing += hand;
        arial += combo->font().family() == QLatin1String("Arial");
        droid += combo->font().family() == QLatin1String("Droid Sans");
    }
    // 67 = 71 combos minus the four arrow combos.
    QCOMPARE(pointing, 67);
    // 26 + 45 = 71, so every combo uses one of the two families.
    QCOMPARE(arial, 26);
    QCOMPARE(droid, 45);
    QList<QAbstractButton *> buttons;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        buttons << button;
    for (QCheckBox *button : window->findChildren<QCheckBox *>())
        buttons << button;
    // 44 = census's 35 push buttons plus 9 check boxes, so no unnamed button exists.
    QCOMPARE(buttons.size(), 44);
    for (QAbstractButton *button : buttons) {
        // Both the attribute and the shape are checked, so each button must set the pointing hand
        // on itself.
        QVERIFY2(button->testAttribute(Qt::WA_SetCursor), qPrintable(button->objectName()));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // The list's own cursor is its viewport's; scroll bars and border keep the arrow.
    QCOMPARE(ui.presetLibraryList->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(ui.presetLibraryList->viewport()->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!ui.presetLibraryList->testAttribute(Qt::WA_SetCursor));
    // The tab widget shows an arrow. tab_kb sets its arrow explicitly, as the attribute check
    // below confirms.
    QCOMPARE(ui.tabWidget->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ui.tab_kb->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(ui.tab_kb->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(ui.SEQ_swing->cursor().shape(), Qt::ForbiddenCursor);
    // No label sets a cursor, so each label shows whatever its parent shows.
    for (QLabel *label : window->findChildren<QLabel *>())
        QVERIFY2(!label->testAttribute(Qt::WA_SetCursor), qPrintable(label->objectName()));

    // The three track-number labels, one in each sequencer track frame.
    for (QLabel *number : {ui.label_43, ui.label_53, ui.label_56}) {
        QCOMPARE(number->font().family(), QStringLiteral("Arial"));
        QCOMPARE(number->font().pointSize(), 20);
        QVERIFY(number->wordWrap());
    }
    for (QLabel *heading : {ui.Send_Pane_Label, ui.Library_Pane_Label}) {
        QCOMPARE(heading->font().pointSize(), 14);
        QVERIFY(heading->font().italic());
    }
    QCOMPARE(ui.plainTextEdit->font().family(), QStringLiteral("Open Sans Semibold"));
    QCOMPARE(ui.plainTextEdit->font().pointSize(), 11);
}

void TestFormStructure::trackNumbersUnderTheLabelSheet()
{
    // The window sets a sheet for every label on the central widget; the track numbers keep
    // the form's font all the same.
    QMainWindow fresh;
    Ui_MainWindow form;
    form.setupUi(&fresh);
    // Read through the resource system, so open() fails if the sheet was not registered.
    QFile sheet(QStringLiteral(":/stylesheets/resources/stylesheets/ParamLabelsMac.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // Set on centralWidget, so the sheet cascades to every label under it, including those on
    // tab_seq.
    form.centralWidget->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    // tab_seq is made current before showing, so its labels are polished with the sheet once the
    // window is exposed.
    form.tabWidget->setCurrentWidget(form.tab_seq);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCOMPARE(form.label_86->font().pointSize(), 10); // the sheet does reach the labels
    for (QLabel *number : {form.label_43, form.label_53, form.label_56}) {
        QCOMPARE(number->font().family(), QStringLiteral("Arial"));
        QCOMPARE(number->font().pointSize(), 20);
        // White in the WindowText role, the role a QLabel draws its text with.
        QCOMPARE(number->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
}

void TestFormStructure::gainPalettes()
{
    // Read before any style sheet is applied, which would rewrite the palette.
    QMainWindow fresh;
    Ui_MainWindow form;
    form.setupUi(&fresh);
    // Selects by a name ending in '_Gain'. Only QDoubleSpinBox objects are returned, so a gain box
    // of another class would not be counted.
    const QList<QDoubleSpinBox *> gains = fresh.findChildren<QDoubleSpinBox *>(
        QRegularExpression(QStringLiteral("_Gain$")));
    // Exactly 14 double boxes whose names end in _Gain.
    QCOMPARE(gains.size(), 14);
    for (QDoubleSpinBox *gain : gains) {
        const QPalette palette = gain->palette();
        // All three colour groups are checked, so the colours stay the same when the window is
        // inactive or a box is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(palette.color(group, QPalette::Text), QColor(Qt::white));
            QCOMPARE(palette.color(group, QPalette::Base), QColor(67, 67, 67));
            QCOMPARE(palette.color(group, QPalette::Window), QColor(67, 67, 67));
        }
        QCOMPARE(gain->font().family(), QStringLiteral("Arial"));
    }
    // Alpha 0 makes the pane's window colour fully transparent, so what lies beneath shows
    // through.
    QCOMPARE(form.Edit_Panes->palette().color(QPalette::Active, QPalette::Window), QColor(120, 120, 120, 0));
}

void TestFormStructure::picturesLoaded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // an unscaled picture fills its place as drawn; empty: scaled
    QTest::newRow("device logo") << "label_69" << QSize();
    QTest::newRow("maker logo") << "ZEM_logo" << QSize();
    // A size is given, so the pixmap itself must be exactly 84 by 31.
    QTest::newRow("small device") << "label_64" << QSize(84, 31);
    QTest::newRow("send arrow") << "label_65" << QSize();
    QTest::newRow("routing") << "label_73" << QSize(109, 208);
    QTest::newRow("usb") << "label_66" << QSize();
    QTest::newRow("midi") << "label_35" << QSize();
    QTest::newRow("cv") << "label_62" << QSize();
    QTest::newRow("device") << "label_6" << QSize(553, 158);
}

void TestFormStructure::picturesLoaded()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // w<QLabel> gives nullptr for any name that is not a unique QLabel.
    auto *label = w<QLabel>(name);
    QVERIFY(label);
    // Qt::ReturnByValue returns the label's pixmap as a value; a null result means the label shows
    // no picture.
    const QPixmap picture = label->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    if (size.isValid())
        QCOMPARE(picture.size(), size);
    else
        QVERIFY(label->hasScaledContents() || picture.width() <= label->width());
}

void TestFormStructure::styleSheetResources()
{
    // The controller reads these by path, written with or without the slash after the colon.
    for (const char *name : {"GeneralStyles", "ParamLabelsMac", "LabelH1Mac", "LabelH2Mac",
                             "LibraryStyleSheetMac"}) {
        // Both spellings must open, with and without the slash after the colon, for every sheet
        // name.
        for (const char *prefix : {":/stylesheets/resources/stylesheets/", ":stylesheets/resources/stylesheets/"}) {
            QFile sheet(QLatin1String(prefix) + QLatin1String(name) + QLatin1String(".qss"));
            QVERIFY2(sheet.open(QIODevice::ReadOnly), name);
            // A '{' is the minimal sign that the file holds at least one rule and is not empty.
            QVERIFY(sheet.readAll().contains('{'));
        }
    }
    // Two image resources that must load; a null QPixmap means the path did not resolve or the
    // image could not be decoded.
    QVERIFY(!QPixmap(QStringLiteral(":/images/resources/images/white-drop-down-arrow-gray.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/images/resources/images/Arrow.png")).isNull());
}

void TestFormStructure::fontsMapped()
{
    // The families the form names resolve to installed free fonts of the same build.
    VelkoraForms::installFontSubstitutions();
    // After the call, the substitution lists must include Liberation Sans for Arial and Noto Sans
    // for Droid Sans, compared case-insensitively.
    QVERIFY(QFont::substitutes(QStringLiteral("Arial")).contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive));
    QVERIFY(QFont::substitutes(QStringLiteral("Droid Sans")).contains(QStringLiteral("Noto Sans"), Qt::CaseInsensitive));
    const QStringList expected = {"Liberation Sans", "Noto Sans", "Open Sans", "Open Sans Semibold",
                                  "Open Sans Extrabold"};
    // named and expected are parallel lists: index i pairs a requested family with the one
    // QFontInfo must report.
    const QStringList named = {"Arial", "Droid Sans", "Open Sans", "Open Sans Semibold", "Open Sans Extrabold"};
    for (int i = 0; i < named.size(); ++i) {
        QFont font(named.at(i));
        // QSKIP ends the whole slot at the first family that is not installed, so the families
        // after it go unchecked on that machine.
        if (!QFontDatabase().families().contains(expected.at(i)))
            QSKIP(qPrintable(expected.at(i) + QLatin1String(" is not installed (scripts/install-deps.sh)")));
        // QFontInfo reports the family actually matched after substitution, not the one requested.
        QCOMPARE(QFontInfo(font).family(), expected.at(i));
    }
}

// The moc include that follows is required because the Q_OBJECT test class is declared in this
// .cpp file.
VELKORA_TEST_MAIN(TestFormStructure)
#include "tst_formstructure.moc"
