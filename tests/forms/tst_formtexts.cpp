// The main window form's texts: value lists, titles, labels, tool tips and spin-box texts, read
// from the real form built offscreen. Item texts are stored preset values, so they are compared
// letter for letter; the other texts are checked by family.
#include "testsupport.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Every tool tip the tests compare is wrapped in this rich-text envelope. tip() builds a full
// expected string from a body, while toolTipMends and toolTipCensus check the head and tail on
// their own, so a tip written as plain text or with other markup around it fails both ways.
const QString tipHead = QStringLiteral("<html><head/><body><p>");
const QString tipTail = QStringLiteral("</p></body></html>");

// Plain concatenation with no escaping. A body may carry markup such as "</p><p>", which the
// thru-port row uses to make two paragraphs, or entities such as "&quot;", which stay as written
// in the compared string.
QString tip(const QString &body) { return tipHead + body + tipTail; }

// Appends one suffix to each prefix and keeps the prefix order. For example, tracks with "mode"
// gives SEQ_track_1_mode, SEQ_track_2_mode and SEQ_track_3_mode. An empty prefix list gives an
// empty list, and a data row built from it would then check no widget at all.
QStringList withPrefixes(const QStringList &prefixes, const QString &suffix)
{
    QStringList out;
    for (const QString &p : prefixes)
        out << p + suffix;
    return out;
}

// The seven keyboard row prefixes. Joined with cvRows they make the 13 row prefixes that carry the
// per-row Curve, Min, Max, Gain and Offset widgets checked by the combo and tool-tip tables.
const QStringList kbRows = {"Keyboard_Velocity", "Keyboard_Pitch_Bend", "Keyboard_Channel_Pressure",
                            "Keyboard_CC_00", "Keyboard_CC_01", "Keyboard_CC_02",
                            "Keyboard_Poly_Aftertouch"};
// The six CV row prefixes. Gate output, CV inputs and CV outputs are mixed here in the same order
// as the rows of the form. Only the first one, CV_Out_Gate, lacks a curve tip.
const QStringList cvRows = {"CV_Out_Gate", "CV_In_CV_1", "CV_Out_CV_1", "CV_Out_CV_2", "CV_Out_CV_3",
                            "CV_In_CV_2"};
// Each track prefix already ends in an underscore, so field names such as "mode" or "midi_ch" are
// appended directly with no separator.
const QStringList tracks = {"SEQ_track_1_", "SEQ_track_2_", "SEQ_track_3_"};

// Builds "ch. 1" up to "ch. <last>". With last = 16 it yields 16 items, and a last of 0 or below
// yields an empty list. The MPE row appends one more item after the 16.
QStringList channelItems(int last)
{
    QStringList out;
    for (int ch = 1; ch <= last; ++ch)
        out << QStringLiteral("ch. %1").arg(ch);
    return out;
}

// Controller numbers 77, 107 and 108 are absent from the device's type lists.
QStringList ccRun()
{
    // Each kept number is padded to three digits with zeros: 5 gives "CC#005" and 127 gives
    // "CC#127". Of the 128 numbers, three are skipped, which leaves 125 entries; comboCensus
    // checks that count and the two gaps.
    QStringList out;
    for (int cc = 0; cc < 128; ++cc)
        if (cc != 77 && cc != 107 && cc != 108)
            out << QStringLiteral("CC#%1").arg(cc, 3, 10, QLatin1Char('0'));
    return out;
}

// The six leading items shared by all three CV output type combos. The seventh item differs:
// "Pitch Bend CV" on CV 1 and CV 2, but "Pitch Bend" on CV 3. This is why those combos fall into
// two rows.
const QStringList cvTypeHead = {"OFF", "Gate CV", "Pitch CV", "Velocity CV", "Pressure CV", "Tilt CV"};

// One family of captions. names and texts are parallel lists matched by index, so a name and its
// text must sit at the same position. captions() checks that both lists have the same length
// before comparing.
struct CaptionGroup
{
    // Kept as a C string because QTest::newRow takes a const char* tag. The literal lives for the
    // whole program, so the tag stays valid.
    const char *family;
    QStringList names;
    QStringList texts;
};

// Every caption of the window, by family.
const QVector<CaptionGroup> &captionGroups()
{
    // A function-local static is built once on the first call and then handed out by reference.
    // captions_data and captionCensus therefore read the very same table, and a name added for one
    // test is seen by the other.
    static const QVector<CaptionGroup> groups = {
        {"header and send pane",
            QStringList{"Velkora_Connected_Label", "Send_Pane_Label", "Velkora_Not_Connected"},
            QStringList{"Connected", "S e n d", "Velkora Not Connected"}},
        {"send buttons",
            QStringList{"syncPreset0", "syncPreset1", "syncPreset2", "syncPreset3", "saveAndSend"},
            QStringList{"Save Preset to A", "Save Preset to B", "Save Preset to C", "Save Preset to D",
                "Save and Send"}},
        {"library pane",
            QStringList{"Library_Pane_Label", "deletePreset", "newPreset", "revertButton", "saveButton"},
            QStringList{"P r e s e t s", "Delete", "Save As", "Revert", "Save"}},
        {"keyboard column headings",
            QStringList{"label", "label_2", "label_39", "label_38", "label_5", "label_3", "label_4"},
            QStringList{"Message", "Source", "Gain", "Offset", "Curve", "Min", "Max"}},
        {"keyboard row names",
            QStringList{"label_25", "label_26", "label_27", "label_34", "label_44", "label_45", "label_46"},
            QStringList{"Note", "Pitch Bend", "Aftertouch", "Poly Aftertouch", "CC", "CC", "CC"}},
        {"keyboard sensitivity block",
            QStringList{"label_152", "label_143", "label_140", "label_154", "label_153", "label_145",
                "label_146", "label_144", "label_141"},
            QStringList{"Keyboard Sensitivity Settings", "Global", "Tilt", "Pressure", "Bend Pad",
                "Key On Thresh", "Key Off Thresh", "Key Priority", "Toggle"}},
        {"keyboard hidden groups",
            QStringList{"label_84", "label_8", "label_70", "label_95", "label_77", "label_74"},
            QStringList{"MIDI Channel", "USB", "Expander", "Channel Rotation", "On/Off", "Polyphony"}},
        {"sequencer headings",
            QStringList{"SEQ_settings_label", "SEQ_track_settings_label", "label_52", "label_63", "label_72",
                "label_113", "label_114", "label_142", "label_58"},
            QStringList{"S E Q U E N C E R     S E T T I N G S", "T R A C K    S E T T I N G S", "Tempo",
                "Clock Source", "Clock Dest", "CV3 In", "CV PPQN", "Transpose", "Swing"}},
        {"track headings",
            QStringList{"label_86", "label_78", "label_110", "label_111", "label_116", "label_109",
                "label_108", "label_117", "label_112"},
            QStringList{"Track", "Mode", "Division", "Gate Off", "Play Pattern", "Sequence", "Length",
                "PChg", "Destination"}},
        {"track frames",
            QStringList{"label_43", "label_53", "label_56", "label_119", "label_120", "label_121"},
            QStringList{"1", "2", "3", "Chain", "Chain", "Chain"}},
        {"cv boxes and sections",
            QStringList{"label_102", "label_98", "label_93", "MIDI_To_CV_Label", "CV_To_MIDI_Label"},
            QStringList{"Pitch Scaling", "Gate Legato", "Gate S Trig", "U S B / M I D I  t o  C V",
                "C V  t o  U S B / M I D I"}},
        {"cv output headings",
            QStringList{"label_10", "label_11", "label_12", "label_41", "label_40", "label_16", "label_13",
                "label_15", "label_14"},
            QStringList{
                "Input Source", "Channel", "MIDI Type", "Gain", "Offset", "Curve", "Min", "Max", "CV Out"}},
        {"cv input headings",
            QStringList{"label_17", "label_18", "label_19", "label_42", "label_47", "label_23", "label_20",
                "label_22", "label_21"},
            QStringList{
                "CV Input", "Channel", "CC #", "Gain", "Offset", "Curve", "Min", "Max", "MIDI Device Out"}},
        {"cv row names", QStringList{"label_28", "label_29", "label_30", "label_31", "label_32", "label_33"},
            QStringList{"Gate", "CV 1", "CV 2", "CV 3", "CV 1 / Exp Pedal", "CV 2 / Exp Pedal"}},
        {"controller headings", QStringList{"label_126", "label_128", "outputDeviceLable_2"},
            QStringList{"Selected Sensor", "Sensor Settings", "Controller Layer Output Device"}},
        {"key pane",
            QStringList{"label_50", "label_68", "label_55", "label_82", "label_81", "label_83", "label_51",
                "label_79", "label_54", "label_80", "label_48",
                "Controller_Key_Keyboard_Layer_Enable_Disable",
                "Controller_Key_Controller_Layer_Enable_Disable"},
            QStringList{"Note Number", "Note Velocity", "Toggle On/Off", "Toggle CC", "Toggle CC Value",
                "Toggle CC Return", "Pressure CC", "Pressure CC Return", "Tilt CC", "Tilt CC Return",
                "Channel", "Participate in Keyboard Layer", "Participate in Controller Layer"}},
        {"bend-pad pane",
            QStringList{"label_57", "label_71", "label_104", "label_103", "label_105", "label_106",
                "label_107", "label_118", "label_61"},
            QStringList{"Note Number", "Note Velocity", "Pressure CC", "Pressure CC Return", "Tilt CC",
                "Tilt CC Return", "Participate in Keyboard Layer", "Participate in Controller Layer",
                "Channel"}},
        {"settings tab",
            QStringList{"led_label_138", "led_label_75", "led_label_76", "led_label_114", "led_label_115",
                "led_label_148", "label_92"},
            QStringList{"LED Settings", "Local Control", "Remote Ch", "Dim Keys", "Bright Keys",
                "Editor Settings", "Velkora MIDI Thru"}},
    };
    return groups;
}

} // namespace

// One main window is built once and shared by every test function. Tests that move spin-box values
// save the old value and restore it afterwards, so later tests still see the form's own defaults.
class TestFormTexts : public QObject
{
    Q_OBJECT

private:
    // The generated form puts all its widgets under this window. That lets findChild and
    // findChildren reach every one of them by object name.
    QMainWindow window;
    // The form object only fills the window; the tests look widgets up through the window rather
    // than through these members.
    Ui_MainWindow ui;

    // Searches the window's whole child tree for an object of type T with this name. When none is
    // found it returns null and logs the class and object name, so a following QVERIFY failure
    // reads with its cause. If two objects match, findChild returns only one of them.
    template<class T> T *find(const QString &name)
    {
        T *w = window.findChild<T *>(name);
        if (!w)
            qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return w;
    }

private slots:
    // Runs once before every other test slot. Without setupUi the window has no children, and
    // every lookup would fail.
    void initTestCase()
    {
        ui.setupUi(&window);
    }

    // Each row pairs one expected item list with every combo that must show exactly that list, in
    // that order. The row name becomes the test tag.
    void comboItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("combos");

        QTest::newRow("ledRefreshStyleItems")
            << QStringList{"Normal", "Control Only", "All Off"} << QStringList{"Globals_LED_Refresh_Style"};
        QTest::newRow("kbMidiOutItems")
            << QStringList{"USB 1", "Expander", "USB 1 + Expander"}
            << withPrefixes(kbRows, "_MIDI_Output_Device");
        // Curves cover all 13 rows, seven keyboard and six CV, so eight items are checked on 13
        // combos: 104 items in all.
        QTest::newRow("curveItems")
            << QStringList{"Linear", "Logarithmic", "Sine", "Cosine", "Exponential", "Invert", "Custom 1",
                           "Custom 2"}
            << withPrefixes(kbRows + cvRows, "_Curve");
        QTest::newRow("velocitySourceItems")
            << QStringList{"Key Velocity"} << QStringList{"Keyboard_Velocity_Source"};
        QTest::newRow("kbSourceItems")
            << QStringList{"None", "Pressure", "Tilt", "Expression Pedal"}
            << QStringList{"Keyboard_Pitch_Bend_Source", "Keyboard_CC_00_Source", "Keyboard_CC_01_Source",
                           "Keyboard_CC_02_Source"};
        QTest::newRow("pressureSourceItems")
            << QStringList{"None", "Pressure"} << QStringList{"Keyboard_Channel_Pressure_Source"};
        QTest::newRow("polyAftertouchSourceItems")
            << QStringList{"None", "Pressure", "Tilt"} << QStringList{"Keyboard_Poly_Aftertouch_Source"};
        QTest::newRow("keyPriorityItems")
            << QStringList{"Latest", "Earliest", "Highest", "Lowest"}
            << QStringList{"Keyboard_Global_Key_Selection_Criteria"};
        QTest::newRow("toggleModeItems")
            << QStringList{"Off", "On", "Legato"} << QStringList{"Keyboard_Global_Mode"};
        QTest::newRow("outputRouteItems")
            << QStringList{"USB 1", "Expander", "USB 1 + Expander", "Disabled"}
            << QStringList{"SEQ_clock_dest", "SEQ_track_1_dest", "SEQ_track_2_dest", "SEQ_track_3_dest",
                           "Controller_Global_MIDI_Output_Device"};
        QTest::newRow("clockSourceItems")
            << QStringList{"Auto", "Internal", "USB Port 1", "Expander In", "CV In 1&2"}
            << QStringList{"SEQ_clock_source"};
        QTest::newRow("cvClockModeItems")
            << QStringList{"AND", "OR", "XOR"} << QStringList{"Keyboard_Global_CV_Clock_3_Mode"};
        QTest::newRow("cvClockDivideItems")
            << QStringList{"1", "2", "3", "24"} << QStringList{"SEQ_CV_Clock_Divide"};
        QTest::newRow("trackModeItems")
            << QStringList{"Step Sequencer", "Arpeggiator"} << withPrefixes(tracks, "mode");
        QTest::newRow("trackDivisionItems")
            << QStringList{"Whole", "Half", "Quarter", "8th", "16th", "32nd"}
            << withPrefixes(tracks, "division");
        QTest::newRow("seqPatternItems")
            << QStringList{"Empty", "Pat. #1", "Pat. #2", "Pat. #3", "Pat. #4", "Pat. #5", "Pat. #6",
                           "Pat. #7", "Pat. #8"}
            << withPrefixes(tracks, "seq_pattern");
        // Only track 1's channel combo ends with the extra "MPE" item, which makes 17 items.
        // Tracks 2 and 3 stop at 16, so they sit in a separate row.
        QTest::newRow("trackChannelMpeItems")
            << channelItems(16) + QStringList{"MPE"} << QStringList{"SEQ_track_1_midi_ch"};
        QTest::newRow("trackChannelItems")
            << channelItems(16) << QStringList{"SEQ_track_2_midi_ch", "SEQ_track_3_midi_ch"};
        QTest::newRow("trackPolyItems") << QStringList{"Mono", "4 voices"} << withPrefixes(tracks, "poly");
        QTest::newRow("arpPatternItems")
            << QStringList{"Up", "Down", "Up/Down Exc", "Up/Down Inc", "Order", "Reverse", "Pend Exc",
                           "Pend Inc", "Random", "Brownian"}
            << withPrefixes(tracks, "arp_pattern");
        QTest::newRow("trackDotItems")
            << QStringList{"No Dot", "Dot", "Triplet"} << withPrefixes(tracks, "dot");
        QTest::newRow("cvOutSourceItems")
            << QStringList{"Off", "Track 1", "Track 2", "Track 3", "All Tracks", "Expander Out", "USB Port 3",
                           "USB 3 + Expander", "Track 1 + USB 3 + Exp.", "Track 2 + USB 3 + Exp.",
                           "Track 3 + USB 3 + Exp.", "All Tracks + USB 3 + Exp.", "Clock"}
            << QStringList{"CV_Out_Gate_MIDI_Input_Device", "CV_Out_CV_1_MIDI_Input_Device",
                           "CV_Out_CV_2_MIDI_Input_Device", "CV_Out_CV_3_MIDI_Input_Device"};
        QTest::newRow("cvInMidiOutItems")
            << QStringList{"Off", "Expander Port", "USB 3", "USB 3 + Expander"}
            << QStringList{"CV_In_CV_1_MIDI_Output_Device", "CV_In_CV_2_MIDI_Output_Device"};
        QTest::newRow("pitchScalingItems")
            << QStringList{"1 Volt/Octave", "1.2 Volts/Octave", "Hz/Volt"} << QStringList{"CV_Pitch_Scaling_Scheme"};
        // Four message types followed by the 125 controller codes make 129 items. Note is item 0
        // and so is the expected current text.
        QTest::newRow("gateInputTypeItems")
            << QStringList{"Note", "Velocity", "Pitch Bend", "Channel Pressure"} + ccRun()
            << QStringList{"CV_Out_Gate_MIDI_Input_Type"};
        // Six shared head items, "Pitch Bend CV", then the 125 controller codes make 132 items on
        // each of the two combos.
        QTest::newRow("cvOutTypeItems")
            << cvTypeHead + QStringList{"Pitch Bend CV"} + ccRun()
            << QStringList{"CV_Out_CV_1_MIDI_Input_Type", "CV_Out_CV_2_MIDI_Input_Type"};
        // Also 132 items; only the seventh text differs from the row above.
        QTest::newRow("cvOut3TypeItems")
            << cvTypeHead + QStringList{"Pitch Bend"} + ccRun() << QStringList{"CV_Out_CV_3_MIDI_Input_Type"};
        // In the form this combo holds just one item, so it is the only entry and also the current
        // text.
        QTest::newRow("midiThruPortItems") << QStringList{"None"} << QStringList{"midi_outputs"};
    }

    // For each named combo, gathers every item text in index order and compares the whole list at
    // once. Both missing and extra items therefore fail, as does a changed order. Every expected
    // list here has at least one item, which the final current-text check depends on.
    void comboItems()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, combos);
        for (const QString &name : combos) {
            QComboBox *combo = find<QComboBox>(name);
            QVERIFY2(combo, qPrintable(name));
            QStringList actual;
            for (int i = 0; i < combo->count(); ++i) {
                actual << combo->itemText(i);
                // Each item must be text only, with no user data and no icon. Because the check
                // runs per item, it adds nothing for a combo with no items, but the list
                // comparison then fails.
                QVERIFY2(combo->itemData(i).isNull() && combo->itemIcon(i).isNull(), qPrintable(name));
            }
            QCOMPARE(actual, items);
            QVERIFY2(!combo->isEditable(), qPrintable(name));
            // The form gives no combo a current item but item 0 ("Mono" on the polyphony combos).
            QCOMPARE(combo->currentIndex(), 0);
            QCOMPARE(combo->currentText(), items.first());
        }
    }

    // The table above names every combo of the window exactly once, and the lists keep the sizes
    // that the codec and stored presets rely on.
    void comboCensus()
    {
        // Collects object names into a set, so two combos sharing a name count once. The total
        // item count adds every combo, named or not.
        QSet<QString> named;
        int items = 0;
        for (QComboBox *combo : window.findChildren<QComboBox *>()) {
            named.insert(combo->objectName());
            items += combo->count();
        }
        // These numbers equal the sums over comboItems_data: 28 rows naming 71 combos, whose lists
        // add up to 923 items. For example, 129 come from the gate type combo and 132 from each CV
        // type combo. A combo or item added anywhere else in the form changes these numbers.
        QCOMPARE(named.size(), 71);
        QCOMPARE(items, 923);
        const QStringList cc = ccRun();
        QCOMPARE(cc.size(), 125);
        // The positions around each gap are checked: CC#076 sits at index 76 and CC#078 follows
        // directly at 77. The same holds for CC#106 and CC#109, so the skipped numbers leave no
        // empty slot.
        QCOMPARE(cc.indexOf("CC#076") + 1, cc.indexOf("CC#078"));
        QCOMPARE(cc.indexOf("CC#106") + 1, cc.indexOf("CC#109"));
    }

    // Checks the window title, then the tab count, that each named page sits at the expected
    // index, and that the tab shows the expected label. This fixes both the order of the tabs and
    // their texts.
    void titles()
    {
        QCOMPARE(window.windowTitle(), QStringLiteral("Velkora"));
        const QList<QPair<QString, QString>> tabs = {{"tab_kb", "Keyboard"}, {"tab_seq", "Sequencer"},
                                                     {"tab_cv", "CV"}, {"tab_ctl", "Controller"},
                                                     {"tab_settings", "Settings"}};
        QTabWidget *tabWidget = find<QTabWidget>("tabWidget");
        QVERIFY(tabWidget);
        QCOMPARE(tabWidget->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i) {
            QWidget *page = find<QWidget>(tabs[i].first);
            QVERIFY(page);
            QCOMPARE(tabWidget->indexOf(page), i);
            QCOMPARE(tabWidget->tabText(i), tabs[i].second);
        }
    }

    // One data row per caption family, with the family string as its tag. The rows come straight
    // from the shared table, so captionCensus and this test cannot drift apart.
    void captions_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        for (const CaptionGroup &g : captionGroups())
            QTest::newRow(g.family) << g.names << g.texts;
    }

    // Reads the "text" property through the meta-object system, so labels and buttons are checked
    // the same way without a cast. The expected texts are compared exactly, including the
    // letter-spaced headings with their runs of blanks.
    void captions()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QCOMPARE(names.size(), texts.size());
        for (int i = 0; i < names.size(); ++i) {
            QObject *o = find<QWidget>(names[i]);
            QVERIFY2(o, qPrintable(names[i]));
            QCOMPARE(o->property("text").toString(), texts[i]);
        }
    }

    // Every caption of the window is in the table; the rest, pictures, bars, backgrounds, the
    // sensor buttons and the bare check boxes, show no text.
    void captionCensus()
    {
        // Every label or button that shows text must be named in the caption table. Labels and
        // buttons with empty text are skipped.
        QSet<QString> captioned;
        for (const CaptionGroup &g : captionGroups())
            for (const QString &n : g.names)
                captioned.insert(n);
        int labelsWithText = 0, buttonsWithText = 0;
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            ++labelsWithText;
            QVERIFY2(captioned.contains(label->objectName()), qPrintable(label->objectName()));
        }
        // QAbstractButton covers both push buttons and check boxes. The two layer check boxes with
        // captions are counted here along with the send and library buttons.
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (button->text().isEmpty())
                continue;
            ++buttonsWithText;
            QVERIFY2(captioned.contains(button->objectName()), qPrintable(button->objectName()));
        }
        // 116 labels and 11 buttons make 127 captioned widgets, the same as the number of distinct
        // names in the table. So no table name is listed twice, and no table entry is left without
        // a captioned widget.
        QCOMPARE(labelsWithText, 116);
        QCOMPARE(buttonsWithText, 11);
        QCOMPARE(captioned.size(), 127);
    }

    // The note's text keeps a blank before each embedded newline and is compared exactly. The note
    // must be read-only. Each track's chain field must start as "ABCD" and its polyphony combo on
    // "Mono".
    void plainAndLineTexts()
    {
        QPlainTextEdit *note = find<QPlainTextEdit>("plainTextEdit");
        QVERIFY(note);
        QCOMPARE(note->toPlainText(), QStringLiteral("All route \nto current \nSequencer \ntrack outputs"));
        QVERIFY(note->isReadOnly());
        for (const QString &t : tracks) {
            QLineEdit *chain = find<QLineEdit>(t + "chain");
            QComboBox *poly = find<QComboBox>(t + "poly");
            QVERIFY(chain && poly);
            QCOMPARE(chain->text(), QStringLiteral("ABCD"));
            QCOMPARE(poly->currentText(), QStringLiteral("Mono"));
        }
    }

    // A special-value text shows in place of the number at the spin box's minimum only.
    void specialValueTexts_data()
    {
        // Rows with an empty special text check that the minimum shows as a plain number. Program
        // change D is one of these: unlike A to C, it has no "Off" text and a minimum of 10.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("special");
        QTest::addColumn<int>("minimum");

        QTest::newRow("off") << QStringList{"Controller_Key_Note_Number", "Controller_Key_Toggle_Control_Number",
                                            "Controller_Key_Pressure_Control_Number",
                                            "Controller_Key_Tilt_Control_Number", "Controller_Bend_Pad_Note_Number",
                                            "Controller_Bend_Pad_Pressure_Control_Number",
                                            "Controller_Bend_Pad_Tilt_Control_Number"}
                             << "off" << -1;
        QTest::newRow("var") << QStringList{"Controller_Key_Note_Velocity", "Controller_Key_Toggle_Value",
                                            "Controller_Bend_Pad_Note_Velocity"}
                             << "var" << -1;
        QTest::newRow("latch") << QStringList{"Controller_Key_Pressure_Return_Value",
                                              "Controller_Key_Tilt_Return_Value",
                                              "Controller_Bend_Pad_Pressure_Return_Value",
                                              "Controller_Bend_Pad_Tilt_Return_Value"}
                               << "latch" << -1;
        QTest::newRow("program changes") << QStringList{"Keyboard_Global_Program_Change_A",
                                                        "Keyboard_Global_Program_Change_B",
                                                        "Keyboard_Global_Program_Change_C"}
                                         << "Off" << -1;
        QTest::newRow("pitch-bend range") << QStringList{"Keyboard_Global_Pitch_Bend_Range"} << "" << 1;
        QTest::newRow("toggle return") << QStringList{"Controller_Key_Toggle_Return_Value"} << "" << 0;
        QTest::newRow("program change D") << QStringList{"Keyboard_Global_Program_Change_D"} << "" << 10;
    }

    // Moves each box to its minimum and one step above, reads the shown text, and then puts the
    // old value back. For the "off" row, -1 shows "off" and 0 shows "0". For the pitch-bend range
    // row, 1 shows "1" and 2 shows "2". The step above needs a maximum greater than the minimum,
    // or setValue clamps it.
    void specialValueTexts()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, special);
        QFETCH(int, minimum);
        for (const QString &name : names) {
            QSpinBox *box = find<QSpinBox>(name);
            QVERIFY2(box, qPrintable(name));
            QCOMPARE(box->specialValueText(), special);
            QCOMPARE(box->minimum(), minimum);
            const int before = box->value();
            box->setValue(minimum);
            QCOMPARE(box->text(), special.isEmpty() ? QString::number(minimum) : special);
            box->setValue(minimum + 1);
            QCOMPARE(box->text(), QString::number(minimum + 1));
            // Restoring the value keeps later tests, which share the same window, on the form's
            // defaults.
            box->setValue(before);
        }
    }

    // The two sensitivities set an empty special text: their minimum shows as a number.
    void sensitivitiesShowTheirMinimum()
    {
        // The expected text is built with the box's own locale and decimals. For example, a
        // minimum of 0 with two decimals reads "0.00" in an English locale, so the test does not
        // depend on the machine's number format.
        for (const char *name : {"Keyboard_Global_Pressure_Sensitivity", "Keyboard_Global_Bend_Pad_Sensitivity"}) {
            QDoubleSpinBox *box = find<QDoubleSpinBox>(name);
            QVERIFY2(box, name);
            QVERIFY(box->specialValueText().isEmpty());
            const double before = box->value();
            box->setValue(box->minimum());
            QCOMPARE(box->text(), box->locale().toString(box->minimum(), 'f', box->decimals()));
            box->setValue(before);
        }
    }

    void suffixes_data()
    {
        // The "shown" column is the full text() of the box, suffix included. The lengths row has
        // an empty suffix, so 16 appears as just "16".
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");

        QTest::newRow("tempo") << QStringList{"SEQ_tempo"} << " bpm" << 120 << "120 bpm";
        QTest::newRow("gates and swing") << withPrefixes(tracks, "gate") + QStringList{"SEQ_swing"} << "%" << 50
                                         << "50%";
        QTest::newRow("lengths") << withPrefixes(tracks, "length") << "" << 16 << "16";
    }

    // Checks the suffix string exactly, then sets a sample value and compares the whole text. The
    // sample must lie within each box's range, or setValue clamps it and the shown text changes.
    // The old value is restored afterwards.
    void suffixes()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, suffix);
        QFETCH(int, value);
        QFETCH(QString, shown);
        for (const QString &name : names) {
            QSpinBox *box = find<QSpinBox>(name);
            QVERIFY2(box, qPrintable(name));
            QCOMPARE(box->suffix(), suffix);
            const int before = box->value();
            box->setValue(value);
            QCOMPARE(box->text(), shown);
            box->setValue(before);
        }
    }

    // Texts that several widgets share, by family; plus the texts whose blanks, entities and
    // characters a careless copy loses.
    void toolTips_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("body");

        // Maxima, minima, gains and offsets cover all 13 rows. Curves cover only 12, because the
        // gate output's curve combo carries no tip; toolTipCensus lists it among the widgets that
        // must have none.
        const QStringList rows = kbRows + cvRows;
        QStringList curves = withPrefixes(rows, "_Curve");
        curves.removeAll("CV_Out_Gate_Curve");
        QTest::newRow("row maxima") << withPrefixes(rows, "_Max") << "The maximum value to send.";
        QTest::newRow("row minima") << withPrefixes(rows, "_Min") << "The minimum value to send.";
        QTest::newRow("row curves") << curves << "Apply this curve to the incomming data.";
        QTest::newRow("row gains") << withPrefixes(rows, "_Gain") << "Multiply the incomming value by this gain";
        QTest::newRow("row offsets") << withPrefixes(rows, "_Offset")
                                     << "Shift the incomming value by this (-127 to 127).";
        // These bodies are compared letter for letter inside the envelope, spelling included.
        // Changing the wording in the form without changing the test here fails the row.
        QTest::newRow("connection") << QStringList{"Velkora_Connected_Label", "Velkora_Connected_Frame"}
                                    << "This indicator is green when a Velkora is connected and it's settings are "
                                       "in sync with the editor. Changes to either the editor preset or the Velkora "
                                       "hardware will be synchronized between two devices.";
        QTest::newRow("pitch bend") << QStringList{"Keyboard_Pitch_Bend_Source", "label_26"}
                                    << "Send pitch bend messages using the selected keyboard source.";
        QTest::newRow("control changes")
            << QStringList{"Keyboard_CC_00_Source", "Keyboard_CC_00_Control_Number", "label_44",
                           "Keyboard_CC_01_Source", "Keyboard_CC_01_Control_Number", "label_45",
                           "Keyboard_CC_02_Source", "Keyboard_CC_02_Control_Number", "label_46"}
            << "Send a control change using the selected keyboard source.";
        // The double blank after the first sentence is part of the stored text, and the exact
        // comparison keeps it.
        QTest::newRow("polyphony, two blanks")
            << QStringList{"Keyboard_Global_Polyphony_Number", "label_74"}
            << "This sets how many channels/keys can be used at one time when Channel Rotation is enabled.  "
               "Adjust the MIDI Channel to change the starting channel.";
        QTest::newRow("rotation, two blanks")
            << QStringList{"Keyboard_Global_Channel_Rotation_Active", "label_77"}
            << "When on, each additional key pressed moves to the next MIDI Channel.  Useful for getting a "
               "different pitch bend and pressure for each note.";
        // The entities are compared as raw markup. toolTipsRender checks that they render as
        // quotation marks.
        QTest::newRow("toggle mode, entities")
            << QStringList{"Keyboard_Global_Mode"}
            << "Keyboard Toggle mode. &quot;On&quot; lets you toggle multiple keys on and off. "
               "&quot;Legato&quot; leaves the last note on until a new key is pressed.";
        QTest::newRow("global sensitivity") << QStringList{"label_85", "label_143"}
                                            << "Increase sensitivity for higher pressure and velocity response.";
        QTest::newRow("program changes")
            << QStringList{"Keyboard_Global_Program_Change_A", "Keyboard_Global_Program_Change_B",
                           "Keyboard_Global_Program_Change_C"}
            << "When the preset is loaded, send the selected program change (0 to 127) to the destination MIDI "
               "ports and channels. (-1 = off).";
        QTest::newRow("track seq_pattern, trailing blank")
            << withPrefixes(tracks, "seq_pattern")
            << "Select a stored step sequence pattern to play back (patterns 1 through 8), or load an empty "
               "pattern (default). Does not apply to arpeggiator. ";
        QTest::newRow("track gate, entities")
            << withPrefixes(tracks, "gate")
            << "How long the arpeggiator or step sequencer will play a note before turning (or "
               "&quot;gating&quot;) it off. Measured as a percentage of the track' clock division.";
        QTest::newRow("track midi_ch") << withPrefixes(tracks, "midi_ch")
                                       << "Set the track's MIDI channel. Only track one can be set to MPE.";
        QTest::newRow("track dest")
            << withPrefixes(tracks, "dest")
            << "Send this track's MIDI data to the selected MIDI output ports (USB and/or Expander)";
        QTest::newRow("cv output channels")
            << QStringList{"CV_Out_Gate_Channel", "CV_Out_CV_1_Channel", "CV_Out_CV_2_Channel", "CV_Out_CV_3_Channel"}
            << "The channel for incomming MIDI events";
        QTest::newRow("cv output sources")
            << QStringList{"CV_Out_Gate_MIDI_Input_Device", "CV_Out_CV_1_MIDI_Input_Device",
                           "CV_Out_CV_2_MIDI_Input_Device", "CV_Out_CV_3_MIDI_Input_Device"}
            << "The source for this Gate/CV output";
        QTest::newRow("cv output types")
            << QStringList{"CV_Out_CV_1_MIDI_Input_Type", "CV_Out_CV_2_MIDI_Input_Type", "CV_Out_CV_3_MIDI_Input_Type"}
            << "Select the type of MIDI message for this Gate/CV output";
        QTest::newRow("gate switches") << QStringList{"CV_Gate_Articulation", "CV_Gate_S_Trig"}
                                       << "If enabled, all notes must be off to articulate the gate.";
        QTest::newRow("cv pictures, two blanks")
            << QStringList{"label_66", "label_35", "label_49", "label_62"}
            << "Edit the CV behavior here.  Tip: CV Layer uses information from Keyboard Layer (like Key Priority) "
               "but does not use MIDI Messages from Controller Layer.";
        QTest::newRow("controller tab, trailing blank")
            << QStringList{"tt_ctlTab"}
            << "The controller layer runs in parallel with the keyboard layer. Here you can configure individual "
               "keys and the bend pad to send specific note and CC messages. ";
        QTest::newRow("pane numbers")
            << QStringList{"Controller_Key_Note_Number", "Controller_Key_Toggle_Control_Number",
                           "Controller_Key_Pressure_Control_Number", "Controller_Key_Tilt_Control_Number",
                           "Controller_Bend_Pad_Note_Number", "Controller_Bend_Pad_Pressure_Control_Number",
                           "Controller_Bend_Pad_Tilt_Control_Number"}
            << "-1 = off";
        QTest::newRow("pane return values")
            << QStringList{"Controller_Key_Pressure_Return_Value", "Controller_Key_Tilt_Return_Value",
                           "Controller_Bend_Pad_Pressure_Return_Value", "Controller_Bend_Pad_Tilt_Return_Value"}
            << "Value to send when the key is released (-1 = latch to the last value).";
        // The escape becomes one horizontal-ellipsis character after UTF-8 decoding, not three
        // dots. toolTipsRender checks the rendered end of this tip.
        QTest::newRow("keyboard layer, ellipsis")
            << QStringList{"Controller_Key_Keyboard_Layer_Enable_Disable"}
            << QString::fromUtf8("If disabled, this removes specific keys from playing Notes, Bends, etc. from "
                                 "Keyboard Layer. Useful for isolating keys to control FX, loops, etc\u2026");
        QTest::newRow("LED mode") << QStringList{"Keyboard_Global_LED_Mode", "led_label_75"}
                                  << "Controls the Velkora key's touch-responsive LED behavior.";
        // The embedded "</p><p>" splits this tip into two paragraphs, so the rendered document has
        // two blocks.
        QTest::newRow("thru port, two paragraphs")
            << QStringList{"midi_outputs"}
            << "Send incomming Velkora MIDI data to the selected port. Useful for controlling devices without a "
               "DAW. </p><p>Note for Windows users - Windows cannot share MIDI drivers between multiple "
               "applications. Use this MIDI Thru to audition changes while editing Velkora settings.";
        QTest::newRow("library list, entities")
            << QStringList{"presetLibraryList"}
            << "This is the preset library. Double click a preset to load it into the editor and the Velkora live "
               "memory (if connected). The Velkora will not retain these settings unless you store them, using the "
               "buttons below or by pressing the Velkora &quot;Preset&quot; button, followed by long-pressing one "
               "of the A/B/C/D buttons.";
    }

    // Compares each widget's full tip, envelope included, against the body wrapped by tip(). Any
    // difference in the head, tail, blanks or entities fails the row.
    void toolTips()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, body);
        for (const QString &name : names) {
            QWidget *w = find<QWidget>(name);
            QVERIFY2(w, qPrintable(name));
            QCOMPARE(w->toolTip(), tip(body));
        }
    }

    // Where the given tips described another control, each now describes its own, and a range it
    // quotes is the range of the widget that carries it.
    void toolTipMends_data()
    {
        // Each row names one widget, a phrase its tip must contain and a phrase it must not
        // contain. Both are matched without regard to case.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mustSay");
        QTest::addColumn<QString>("mustNotSay");

        QTest::newRow("pressure sensitivity") << "Keyboard_Global_Pressure_Sensitivity" << "per-key pressure"
                                              << "bend pad";
        QTest::newRow("bend-pad sensitivity") << "Keyboard_Global_Bend_Pad_Sensitivity" << "the bend pad"
                                              << "pressure";
        QTest::newRow("bend-pad caption") << "label_153" << "bend pad" << "tilt";
        QTest::newRow("pressure caption") << "label_154" << "pressure" << "tilt";
        QTest::newRow("LED refresh style") << "Globals_LED_Refresh_Style" << "LEDs" << "pitch bend";
    }

    // First checks the envelope, then checks the required and forbidden phrases.
    void toolTipMends()
    {
        QFETCH(QString, name);
        QFETCH(QString, mustSay);
        QFETCH(QString, mustNotSay);
        QWidget *w = find<QWidget>(name);
        QVERIFY2(w, qPrintable(name));
        const QString text = w->toolTip();
        QVERIFY(text.startsWith(tipHead) && text.endsWith(tipTail));
        QVERIFY2(text.contains(mustSay, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(mustNotSay, Qt::CaseInsensitive), qPrintable(text));
        // Only rows whose widget is a double spin box, such as the two sensitivities, check the
        // quoted range. The minimum is formatted with arg's defaults and the maximum with two
        // fixed decimals, so a box from 0 to 2 must quote "(0 to 2.00,".
        if (auto *box = qobject_cast<QDoubleSpinBox *>(w)) {
            const QString range = QStringLiteral("(%1 to %2,").arg(box->minimum()).arg(box->maximum(), 0, 'f', 2);
            QVERIFY2(text.contains(range), qPrintable(range + " in " + text));
        }
    }

    // A widget's own sheet colours its tool tip only on these widgets; everywhere else the
    // application's tool-tip palette does.
    void toolTipColours()
    {
        // Widgets whose own style sheet gives their tool tip white text on the blue background.
        QStringList whiteOnBlue = {"Keyboard_Global_Polyphony_Number", "label_74",
            "Keyboard_Global_Channel_Rotation_Active", "label_77", "label_95", "label_85", "Globals_Off_Thresh",
            "Globals_On_Thresh", "Globals_Tilt_Sensitivity", "SEQ_clock_dest", "SEQ_clock_source",
            "Keyboard_Global_CV_Clock_3_Mode", "SEQ_CV_Clock_Divide", "label_119", "label_120", "label_121",
            "CV_Out_Gate_MIDI_Input_Device", "CV_Pitch_Scaling_Scheme", "label_49", "label_62", "label_66",
            "Controller_Global_MIDI_Output_Device", "Controller_Key_Keyboard_Layer_Enable_Disable",
            "Controller_Key_Controller_Layer_Enable_Disable", "led_red_bg", "Keyboard_Global_LED_Remote_Channel",
            "led_red_bg_2", "midi_outputs"};
        // Seven track fields on three tracks add 21 names. Three CV output fields on three outputs
        // add 9, and two fields on the two CV inputs add 4. Together with the 28 listed above this
        // makes 62.
        for (const char *field : {"mode", "division", "seq_pattern", "dest", "midi_ch", "arp_pattern", "dot"})
            whiteOnBlue += withPrefixes(tracks, QLatin1String(field));
        for (const char *field : {"_Curve", "_MIDI_Input_Device", "_MIDI_Input_Type"})
            whiteOnBlue += withPrefixes({"CV_Out_CV_1", "CV_Out_CV_2", "CV_Out_CV_3"}, QLatin1String(field));
        whiteOnBlue += withPrefixes({"CV_In_CV_1", "CV_In_CV_2"}, "_Curve")
                       + withPrefixes({"CV_In_CV_1", "CV_In_CV_2"}, "_MIDI_Output_Device");
        // QMap keys collapse duplicates. If the count is right but a name appears twice, the map
        // has fewer than 62 white entries, and the final comparison reports the gap.
        QCOMPARE(whiteOnBlue.size(), 62);
        QMap<QString, QString> expected;
        for (const QString &name : whiteOnBlue)
            expected.insert(name, "white on #006599");
        // Three widgets colour their tip text red on the same blue, and one uses white on dark
        // grey. That makes 66 expected entries in all.
        for (const char *name : {"Globals_Gain", "Keyboard_Global_Pressure_Sensitivity",
                                 "Keyboard_Global_Bend_Pad_Sensitivity"})
            expected.insert(name, "red on #006599");
        expected.insert("label_35", "white on #323232");

        // Captures the body of the first QToolTip block in a sheet. Widgets whose sheet has no
        // such block are left out of the actual map. So the comparison also requires that no
        // widget outside the expected list styles its tool tip.
        const QRegularExpression rule(QStringLiteral("QToolTip\\s*\\{([^}]*)\\}"));
        // The colour must start the body or follow a semicolon. This keeps "background-color:"
        // from being read as the text colour. For example, " color: white; background-color:
        // #006599; " yields "white on #006599".
        const QRegularExpression text(QStringLiteral("(?:^|;)\\s*color:\\s*([^;]+)"));
        // Accepts both the shorthand and the longhand background property. If either match fails,
        // its captured text is empty, and the entry no longer equals the expected one.
        const QRegularExpression back(QStringLiteral("background(?:-color)?:\\s*([^;]+)"));
        QMap<QString, QString> actual;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            const QRegularExpressionMatch m = rule.match(w->styleSheet());
            if (!m.hasMatch())
                continue;
            const QString body = m.captured(1);
            actual.insert(w->objectName(), text.match(body).captured(1).trimmed() + " on "
                                               + back.match(body).captured(1).trimmed());
        }
        QCOMPARE(actual, expected);
    }

    // The tip texts render as meant: entities as quotation marks, two paragraphs on the thru port.
    void toolTipsRender()
    {
        // Parses each tip the way rich text is shown, so entities and paragraph markup are checked
        // as rendered rather than as source.
        QTextDocument doc;
        doc.setHtml(find<QWidget>("Keyboard_Global_Mode")->toolTip());
        QVERIFY(doc.toPlainText().contains(QStringLiteral("\"On\" lets you toggle")));
        doc.setHtml(find<QWidget>("midi_outputs")->toolTip());
        // "<p>first</p><p>second</p>" gives two text blocks. A tip with the paragraph break
        // missing renders as one block.
        QCOMPARE(doc.blockCount(), 2);
        doc.setHtml(find<QWidget>("Controller_Key_Keyboard_Layer_Enable_Disable")->toolTip());
        // The ending must be the single U+2026 character. The second check rejects three plain
        // full stops in its place.
        QVERIFY(doc.toPlainText().endsWith(QChar(0x2026)));
        QVERIFY(!doc.toPlainText().endsWith(QStringLiteral("...")));
    }

    // 202 widgets carry one of 79 texts (76 as given, three written for the mended captions and
    // combo); every tip is wrapped rich text; the tab pages, the tab widget and the overlay carry
    // none, so the send pane's tip shows over its buttons and nothing shows over a page.
    void toolTipCensus()
    {
        // findChildren does not include the window itself, so the window's own tip is checked on
        // its own line after the loop.
        int carriers = 0;
        QSet<QString> distinct;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (w->toolTip().isEmpty())
                continue;
            ++carriers;
            // Distinct tips are counted as whole wrapped strings, so two bodies that differ by a
            // blank count as two.
            distinct.insert(w->toolTip());
            QVERIFY2(w->toolTip().startsWith(tipHead) && w->toolTip().endsWith(tipTail), qPrintable(w->objectName()));
        }
        QCOMPARE(carriers, 202);
        QCOMPARE(distinct.size(), 79);
        QVERIFY(window.toolTip().isEmpty());

        const QStringList without = {"Velkora_Not_Connected", "tabWidget", "tab_kb", "tab_seq", "tab_cv", "tab_ctl",
                                     "tab_settings", "syncPreset0", "saveAndSend", "Edit_Panes", "Key_Highlight_0",
                                     "Bend_Highlight", "Keyboard_Velocity_Source",
                                     "Keyboard_Velocity_MIDI_Output_Device", "CV_Out_Gate_Curve",
                                     "CV_Out_Gate_MIDI_Input_Type", "Keyboard_Global_Pitch_Bend_Range",
                                     "Controller_Key_Channel", "SEQ_track_1_chain", "label_59", "plainTextEdit"};
        // Each listed widget must exist and have an empty tip. The send buttons, the overlay and
        // the pages are among them, which the request test below relies on.
        for (const QString &name : without)
            QVERIFY2(find<QWidget>(name) && find<QWidget>(name)->toolTip().isEmpty(), qPrintable(name));
        // Tab-bar tips are stored apart from the page widgets, so they are checked on their own.
        QTabWidget *tabWidget = find<QTabWidget>("tabWidget");
        for (int i = 0; i < tabWidget->count(); ++i)
            QVERIFY(tabWidget->tabToolTip(i).isEmpty());
    }


    // A widget without a tip passes the request up: the send pane's text shows over its buttons and
    // the overlay; over an empty tab page nothing shows.
    void toolTipRequestsReachTheirCarrier()
    {
        // Sending a help event directly to a widget with no tip leaves it unaccepted, and
        // QApplication passes it on to the parent with the position mapped. The first ancestor
        // with a tip shows it, which here must be the send frame.
        const QString sendTip = find<QWidget>("Send_Frame")->toolTip();
        QVERIFY(!sendTip.isEmpty());
        for (const char *name : {"syncPreset0", "syncPreset3", "Velkora_Not_Connected"}) {
            QWidget *w = find<QWidget>(name);
            QVERIFY2(w, name);
            QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w, &request);
            // QToolTip::showText shows the label at once, so the check can run right after the
            // event without waiting.
            QVERIFY2(QToolTip::isVisible(), name);
            QCOMPARE(QToolTip::text(), sendTip);
        }
        // Hiding may not take effect at once, so QTRY_VERIFY polls until the tip is gone.
        // Otherwise the page checks below would see the send tip still visible.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        for (const char *name : {"tab_kb", "tab_seq", "tab_cv", "tab_ctl", "tab_settings"}) {
            QWidget *page = find<QWidget>(name);
            // The request passes from the page up through the tab widget to the window. None of
            // these carries a tip, so no tool tip may appear.
            QHelpEvent request(QEvent::ToolTip, QPoint(300, 200), page->mapToGlobal(QPoint(300, 200)));
            QApplication::sendEvent(page, &request);
            QVERIFY2(!QToolTip::isVisible(), name);
        }
    }
};

VELKORA_TEST_MAIN(TestFormTexts)
#include "tst_formtexts.moc"
