// Choices that cannot coexist are greyed out, popups are sized for their items, and the
// threshold pair stays coupled: through the real main window, its combos set as a user sets them.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>

namespace {

const QStringList rowStems = {"Pitch_Bend", "Channel_Pressure", "Poly_Aftertouch", "CC_00", "CC_01", "CC_02"};

// One row's tracked items: "Tilt", "Pressure", "Expression Pedal" of its source combo, then
// "USB 1" and "USB 1 + Expander" of its output combo; '+' enabled, '-' disabled, '.' not in
// the list.
QString rowState(MainWindow *window, const QString &stem)
{
    QString state;
    const auto item = [&](const QString &combo, const QString &text) {
        auto *box = window->findChild<QComboBox *>("Keyboard_" + stem + combo);
        const int row = box->findText(text);
        if (row < 0)
            return QChar('.');
        const QModelIndex index = box->model()->index(row, 0);
        const QVariant flags = box->model()->data(index, Qt::UserRole - 1);
        const QVariant background = box->model()->data(index, Qt::BackgroundRole);
        if (flags.toInt() == 33 && background.value<QBrush>().color() == QColor(120, 120, 120))
            return QChar('+');
        if (flags.toInt() == 0 && background.value<QBrush>().color() == QColor(30, 30, 30))
            return QChar('-');
        return QChar('?');
    };
    for (const char *source : {"Tilt", "Pressure", "Expression Pedal"})
        state += item("_Source", source);
    for (const char *output : {"USB 1", "USB 1 + Expander"})
        state += item("_MIDI_Output_Device", output);
    return state;
}

QStringList states(MainWindow *window)
{
    QStringList all;
    for (const QString &stem : rowStems)
        all << rowState(window, stem);
    return all;
}

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorHome> home;
    std::unique_ptr<EditorWindow> editor;

    // Rows as a preset gives them: "source/output" per row, in the table's order.
    void showRows(const QStringList &rows)
    {
        ParamMap &buffer = editor->presets()->editBuffer;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList pair = rows.at(i).split('/');
            buffer.insert("Keyboard_" + rowStems.at(i) + "_Source", pair.at(0));
            buffer.insert("Keyboard_" + rowStems.at(i) + "_MIDI_Output_Device", pair.at(1));
        }
        editor->window->slotUpdateParametersUi(buffer);
    }
    // A user's choice in one combo: an edit the library stores.
    void choose(const QString &name, const QString &text)
    {
        auto *combo = editor->widget<QComboBox>(name);
        combo->setCurrentIndex(combo->findText(text));
        QCOMPARE(combo->currentText(), text);
    }
    // A preset's thresholds, shown.
    void showThresholds(int on, int off)
    {
        ParamMap &buffer = editor->presets()->editBuffer;
        buffer.insert("Globals_On_Thresh", on);
        buffer.insert("Globals_Off_Thresh", off);
        editor->window->slotUpdateParametersUi(buffer);
    }
    void finishEdit(QSpinBox *box, int value)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Stepped with the arrow keys, then Return.
    static void step(QSpinBox *box, Qt::Key key, int times)
    {
        box->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(box, key);
        QTest::keyClick(box, Qt::Key_Return);
    }

private slots:
    void init()
    {
        home = std::make_unique<EditorHome>();
        home->writeLibrary(EditorHome::numberedNames(2));
        editor = std::make_unique<EditorWindow>();
        editor->presets()->syncFlag = true;
    }
    void cleanup()
    {
        editor.reset();
        home.reset();
    }

    void sourceLimits_data();
    void sourceLimits();
    void releasedAndRecomputed();
    void limitsNeverMoveAChoice();
    void popupSize_data();
    void popupSize();
    void wiredCombosStyled();
    void toggleControls();
    void thresholdCoupling();
    void thresholdsWithoutPreset();
    void thresholdsWithoutPresetShowWhatIsSent();
    void thresholdEditKeepsThePairApart();
    void thresholdsCoupledAfterEveryRefresh_data();
    void thresholdsCoupledAfterEveryRefresh();
    void crossedPairIsShownApartAndKept();
};

void TestLimits::sourceLimits_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");

    // Tilt to USB 1 on the pitch-bend row closes Tilt to every other row that sends to USB 1;
    // a row sending to the expander only keeps it; channel pressure has no Tilt to close.
    QTest::newRow("one owner")
        << QStringList{"Tilt/USB 1", "None/USB 1", "None/USB 1", "None/USB 1 + Expander", "None/Expander", "None/USB 1"}
        << QStringList{"+++++", ".+.++", "-+.++", "-++++", "+++++", "-++++"};
    // Two rows of a preset send Tilt to USB 1: the later owns it; the earlier one's own choices
    // stay selectable, the other USB choice is closed to it.
    QTest::newRow("later row wins")
        << QStringList{"Tilt/USB 1", "None/USB 1", "None/USB 1", "None/USB 1", "Tilt/USB 1", "None/USB 1"}
        << QStringList{"++++-", ".+.++", "-+.++", "-++++", "+++++", "-++++"};
    // A row whose Tilt another row owns cannot send to USB 1, whatever else is owned.
    QTest::newRow("two sources owned")
        << QStringList{"Tilt/USB 1", "Pressure/USB 1", "None/Expander", "Tilt/Expander", "None/Expander", "None/Expander"}
        << QStringList{"+-+++", ".+.++", "++.++", "+++--", "+++++", "+++++"};
    QTest::newRow("nothing owned")
        << QStringList{"Tilt/Expander", "Pressure/Expander", "Tilt/Expander", "None/USB 1", "Expression Pedal/Expander", "None/USB 1 + Expander"}
        << QStringList{"+++++", ".+.++", "++.++", "+++++", "+++++", "+++++"};
    QTest::newRow("expression pedal")
        << QStringList{"None/USB 1", "None/USB 1", "None/USB 1", "Expression Pedal/USB 1 + Expander", "Expression Pedal/Expander", "None/USB 1"}
        << QStringList{"++-++", ".+.++", "++.++", "+++++", "+++--", "++-++"};
}

void TestLimits::sourceLimits()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    showRows(rows);
    QCOMPARE(states(editor->window.get()), expected);
}

// Every run gives every item its state anew: a row that comes to own a source gets back what
// an earlier run closed to it, and a source nobody sends to USB 1 opens everywhere.
void TestLimits::releasedAndRecomputed()
{
    showRows({"Tilt/USB 1", "None/USB 1", "None/USB 1", "None/USB 1", "Tilt/USB 1", "None/USB 1"});
    QCOMPARE(rowState(editor->window.get(), "Pitch_Bend"), QString("++++-"));
    choose("Keyboard_CC_01_Source", "None");
    QCOMPARE(states(editor->window.get()),
             QStringList({"+++++", ".+.++", "-+.++", "-++++", "-++++", "-++++"}));
    choose("Keyboard_Pitch_Bend_Source", "None");
    QCOMPARE(states(editor->window.get()),
             QStringList({"+++++", ".+.++", "++.++", "+++++", "+++++", "+++++"}));
}

// Greying items out changes no choice: each edit stays one edit, one message.
void TestLimits::limitsNeverMoveAChoice()
{
    showRows({"None/USB 1", "None/USB 1", "None/USB 1", "None/USB 1", "Tilt/USB 1", "None/USB 1"});
    const ParamMap before = editor->presets()->editBuffer;
    choose("Keyboard_Pitch_Bend_Source", "Tilt");
    QCOMPARE(editor->messages->count(), 1);
    ParamMap after = editor->presets()->editBuffer;
    after.insert("Keyboard_Pitch_Bend_Source", "None");
    QCOMPARE(after, before);
    for (const QString &stem : rowStems)
        QCOMPARE(editor->widget<QComboBox>("Keyboard_" + stem + "_MIDI_Output_Device")->currentText(),
                 before.value("Keyboard_" + stem + "_MIDI_Output_Device").toString());
}

void TestLimits::popupSize_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<int>("height");
    QStringList forty, thirtyFive;
    for (int i = 0; i < 40; ++i)
        forty << QString("Item %1").arg(i);
    thirtyFive = forty.mid(0, 35);
    QTest::newRow("40 items") << forty << "Item 10" << 500;
    QTest::newRow("35 items") << thirtyFive << "Item 10" << 490;
    QTest::newRow("empty") << QStringList() << "" << 0;
    QTest::newRow("tie: earlier measured") << QStringList{"ab", "WWWW", "iiii"} << "WWWW" << 42;
    QTest::newRow("tie the other way") << QStringList{"ab", "iiii", "WWWW"} << "iiii" << 42;
}

// The popup is half as wide again as the longest text in "Droid Sans" 12 pt (the font the
// editor substitutes for it), and 14 pixels a row up to 500.
void TestLimits::popupSize()
{
    QFETCH(QStringList, items);
    QFETCH(QString, measured);
    QFETCH(int, height);
    QComboBox combo;
    combo.setObjectName("Keyboard_Test_Combo");
    combo.addItems(items);
    combo.setStyleSheet("QComboBox { color: red; }");
    editor->window->slotFixDropDownWidth(&combo);
    const int width = measured.isEmpty()
        ? 0
        : int(QFontMetrics(QFont("Droid Sans", 12)).boundingRect(measured).width() * 1.5);
    QFile style(":/stylesheets/resources/stylesheets/QComboBoxStyleSheet.qss");
    QVERIFY(style.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromLatin1(style.readAll()).arg(width).arg(height);
    QCOMPARE(combo.styleSheet(), sheet);
    QVERIFY(sheet.contains(QString("min-width: %1px;").arg(width)));
    QVERIFY(sheet.contains(QString("min-height: %1px;").arg(height)));
}

void TestLimits::wiredCombosStyled()
{
    QFile style(":/stylesheets/resources/stylesheets/QComboBoxStyleSheet.qss");
    QVERIFY(style.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromLatin1(style.readAll());
    QVERIFY(sheet.contains("QComboBox QAbstractItemView"));
    const QFontMetrics metrics(QFont("Droid Sans", 12));
    const auto expected = [&](const char *longest, int items) {
        return QString(sheet).arg(int(metrics.boundingRect(longest).width() * 1.5)).arg(qMin(14 * items, 500));
    };
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->styleSheet(), expected("Logarithmic", 8));
    QCOMPARE(editor->widget<QComboBox>("Keyboard_Pitch_Bend_MIDI_Output_Device")->styleSheet(),
             expected("USB 1 + Expander", 3));
    QCOMPARE(editor->widget<QComboBox>("Globals_LED_Refresh_Style")->styleSheet(), expected("Control Only", 3));
    QVERIFY(editor->widget<QComboBox>("Controller_Global_MIDI_Output_Device")->styleSheet().startsWith(
        QString(sheet).section("%1", 0, 0)));
    QVERIFY(editor->widget<QComboBox>("CV_Out_CV_1_MIDI_Input_Type")->styleSheet().contains("min-height: 500px;"));

    // The sequencer's poly choices keep the form's own look.
    QMainWindow plain;
    Ui_MainWindow form;
    form.setupUi(&plain);
    for (const char *name : {"SEQ_track_1_poly", "SEQ_track_2_poly", "SEQ_track_3_poly"})
        QCOMPARE(editor->widget<QComboBox>(name)->styleSheet(), plain.findChild<QComboBox *>(name)->styleSheet());
}

void TestLimits::toggleControls()
{
    EditorWindow &e = *editor;
    e.ui()->tabWidget->setCurrentWidget(e.ui()->tab_ctl);
    auto *layer = e.widget<QCheckBox>("Controller_Key_Keyboard_Layer_Enable_Disable");
    auto *toggle = e.widget<QCheckBox>("Controller_Key_Toggle_On_Off");
    QList<QSpinBox *> fields;
    for (const char *name : {"Controller_Key_Toggle_Control_Number", "Controller_Key_Toggle_Return_Value",
                             "Controller_Key_Toggle_Value"})
        fields << e.widget<QSpinBox>(name);
    const auto fieldsEnabled = [&](bool enabled) {
        for (QSpinBox *field : fields) {
            if (field->isEnabled() != enabled)
                return false;
            if (!field->styleSheet().contains(enabled ? "color: white;" : "color: gray;"))
                return false;
        }
        return true;
    };

    if (layer->isChecked())
        layer->click();
    QVERIFY(toggle->isEnabled());
    if (!toggle->isChecked())
        toggle->click();
    QVERIFY(fieldsEnabled(true));

    layer->click();
    QVERIFY(layer->isChecked());
    QVERIFY(!toggle->isChecked());
    QVERIFY(!toggle->isEnabled());
    QVERIFY(fieldsEnabled(false));
    QCOMPARE(e.presets()->editBuffer.value("Controller_Key_0_Toggle_On_Off").toBool(), false);

    layer->click();
    QVERIFY(toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
    QVERIFY(fieldsEnabled(false));
    toggle->click();
    QVERIFY(fieldsEnabled(true));
}

void TestLimits::thresholdCoupling()
{
    auto *on = editor->window->globalsOnThresh;
    auto *off = editor->window->globalsOffThresh;
    ParamMap &buffer = editor->presets()->editBuffer;
    showThresholds(10, 5);

    finishEdit(on, 12);
    QCOMPARE(on->value(), 12);
    QCOMPARE(on->minimum(), 6);
    QCOMPARE(off->maximum(), 11);
    QCOMPARE(on->maximum(), 20);
    QCOMPARE(off->minimum(), 1);

    finishEdit(off, 9);
    QCOMPARE(off->value(), 9);
    QCOMPARE(off->maximum(), 11);
    QCOMPARE(on->minimum(), 10);
    QCOMPARE(buffer.value("Globals_On_Thresh"), QVariant(12));
    QCOMPARE(buffer.value("Globals_Off_Thresh"), QVariant(9));
    QCOMPARE(editor->messages->count(), 2);
}

void TestLimits::thresholdsWithoutPreset()
{
    auto *on = editor->window->globalsOnThresh;
    auto *off = editor->window->globalsOffThresh;
    showThresholds(10, 5);
    editor->presets()->selectedPresetIndex = -1;
    finishEdit(on, 12);
    QCOMPARE(on->minimum(), 6);
    QCOMPARE(off->maximum(), 9);
}

// Every preset deleted with the Delete button: no library preset is selected and the limits stay
// as they were. Stepping one threshold onto the other moves the other along, and both boxes show
// the pair that is sent.
void TestLimits::thresholdsWithoutPresetShowWhatIsSent()
{
    editor->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
    for (int left = 1; left >= 0; --left) {
        DialogAnswers answers;
        answers.then(DialogAnswers::click("Delete"));
        QTest::mouseClick(editor->widget<QPushButton>("deletePreset"), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(editor->list()->count(), left);
    }
    QCOMPARE(editor->presets()->selectedPresetIndex, -1);
    auto *on = editor->window->globalsOnThresh;
    auto *off = editor->window->globalsOffThresh;
    QCOMPARE(on->value(), 10);
    QCOMPARE(off->value(), 5);
    editor->messages->clear();

    step(on, Qt::Key_Down, 3);
    step(off, Qt::Key_Up, 3);
    QCOMPARE(off->value(), 8);
    QCOMPARE(editor->messages->count(), 2);
    for (int n = 0; n < 2; ++n) {
        const ParamMap sent = editor->decoded(n);
        QVERIFY(sent.value("Globals_Off_Thresh").toInt() < sent.value("Globals_On_Thresh").toInt());
    }
    const ParamMap sent = editor->decoded(1);
    QCOMPARE(sent.value("Globals_On_Thresh"), QVariant(on->value()));
    QCOMPARE(sent.value("Globals_Off_Thresh"), QVariant(off->value()));
    QCOMPARE(on->value(), 9);

    // Back down: the on threshold stepped onto the off one takes the off one with it.
    step(on, Qt::Key_Down, 2);
    QCOMPARE(editor->messages->count(), 3);
    QCOMPARE(editor->decoded(2).value("Globals_On_Thresh"), QVariant(on->value()));
    QCOMPARE(editor->decoded(2).value("Globals_Off_Thresh"), QVariant(off->value()));
    QCOMPARE(on->value(), 7);
    QCOMPARE(off->value(), 6);
}

// Boxes left apart from their stored pair: finishing an edit of one stores, in the one message,
// the other as the limits then show it, never a pair with off at or above on.
void TestLimits::thresholdEditKeepsThePairApart()
{
    auto *on = editor->window->globalsOnThresh;
    auto *off = editor->window->globalsOffThresh;
    ParamMap &buffer = editor->presets()->editBuffer;
    showThresholds(12, 5);
    // The off box left uncoupled at 15, as stored.
    off->setMaximum(127);
    {
        const QSignalBlocker blocker(off);
        off->setValue(15);
    }
    buffer.insert("Globals_Off_Thresh", 15);

    finishEdit(on, 13);
    QCOMPARE(on->value(), 13);
    QCOMPARE(off->value(), 12);
    QCOMPARE(buffer.value("Globals_On_Thresh"), QVariant(13));
    QCOMPARE(buffer.value("Globals_Off_Thresh"), QVariant(12));
    QCOMPARE(editor->workingCopy(0).value("Globals_Off_Thresh"), QVariant(12));
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value("Globals_On_Thresh"), QVariant(13));
    QCOMPARE(editor->decoded(0).value("Globals_Off_Thresh"), QVariant(12));
    QCOMPARE(editor->listTexts().at(0), QString("[ Preset 0* ]"));
}

void TestLimits::thresholdsCoupledAfterEveryRefresh_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("off");
    QTest::newRow("double-click in the list") << "double-click" << 9 << 4;
    QTest::newRow("Revert") << "revert" << 12 << 3;
    QTest::newRow("Paste Keyboard Layer") << "paste" << 12 << 3;
}

// However a preset reaches the widgets, the pair is coupled after it: stepped with the arrow
// keys, Key Off stops at Key On - 1 and Key On at Key Off + 1, and each finished edit is one
// message with off below on.
void TestLimits::thresholdsCoupledAfterEveryRefresh()
{
    QFETCH(QString, road);
    QFETCH(int, on);
    QFETCH(int, off);
    editor.reset();
    home->writeLibrary(QJsonObject{
        {"Preset_000", QJsonObject{{"Preset_Name", "A"}, {"Globals_On_Thresh", 12}, {"Globals_Off_Thresh", 3}}},
        {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Globals_On_Thresh", 9}, {"Globals_Off_Thresh", 4}}}});
    editor = std::make_unique<EditorWindow>();
    editor->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
    editor->presets()->syncFlag = true;
    auto *onBox = editor->window->globalsOnThresh;
    auto *offBox = editor->window->globalsOffThresh;

    if (road == "double-click") {
        editor->doubleClickRow(1);
        QCOMPARE(editor->presets()->selectedPresetIndex, 1);
    } else if (road == "revert") {
        choose("Keyboard_Velocity_Curve", "Sine");
        editor->widget<QPushButton>("revertButton")->click();
        QCOMPARE(editor->widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QString("Linear"));
    } else {
        QAction *copy = nullptr;
        for (QAction *action : editor->window->findChildren<QAction *>())
            if (action->text() == "Copy Keyboard Layer")
                copy = action;
        QVERIFY(copy);
        copy->trigger();
        editor->window->pasteKeyboardLayerAction->trigger();
    }
    QCOMPARE(onBox->value(), on);
    QCOMPARE(offBox->value(), off);
    QCOMPARE(onBox->minimum(), off + 1);
    QCOMPARE(offBox->maximum(), on - 1);
    editor->messages->clear();

    step(offBox, Qt::Key_Up, on - off + 3);
    QCOMPARE(offBox->value(), on - 1);
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value("Globals_Off_Thresh"), QVariant(on - 1));
    QCOMPARE(editor->decoded(0).value("Globals_On_Thresh"), QVariant(on));

    step(offBox, Qt::Key_Down, 2);
    step(onBox, Qt::Key_Down, 5);
    QCOMPARE(onBox->value(), on - 2);
    QCOMPARE(editor->messages->count(), 3);
    QCOMPARE(editor->decoded(2).value("Globals_Off_Thresh"), QVariant(on - 3));
    QCOMPARE(editor->decoded(2).value("Globals_On_Thresh"), QVariant(on - 2));
}

// A stored pair with off above on is shown apart and kept as stored; the user's edit of a
// threshold stores the pair as the boxes then show it, in one message.
void TestLimits::crossedPairIsShownApartAndKept()
{
    editor.reset();
    home->writeLibrary(QJsonObject{
        {"Preset_000", QJsonObject{{"Preset_Name", "A"}}},
        {"Preset_001", QJsonObject{{"Preset_Name", "B"}, {"Globals_On_Thresh", 5}, {"Globals_Off_Thresh", 9}}}});
    editor = std::make_unique<EditorWindow>();
    editor->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor->window.get()));
    editor->presets()->syncFlag = true;
    auto *on = editor->window->globalsOnThresh;
    auto *off = editor->window->globalsOffThresh;
    editor->doubleClickRow(1);
    QCOMPARE(on->value(), 5);
    QCOMPARE(off->value(), 4);
    QCOMPARE(editor->presets()->editBuffer.value("Globals_Off_Thresh"), QVariant(9));
    // The switch sends the preset as stored.
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value("Globals_Off_Thresh"), QVariant(9));
    editor->messages->clear();

    on->setFocus();
    QTest::keyClick(on, Qt::Key_Up);
    QTest::keyClick(on, Qt::Key_Up);
    QTest::keyClick(on, Qt::Key_Return);
    QCOMPARE(on->value(), 7);
    QCOMPARE(off->value(), 4);
    QCOMPARE(editor->messages->count(), 1);
    QCOMPARE(editor->decoded(0).value("Globals_On_Thresh"), QVariant(7));
    QCOMPARE(editor->decoded(0).value("Globals_Off_Thresh"), QVariant(4));
    QCOMPARE(editor->workingCopy(1).value("Globals_Off_Thresh"), QVariant(4));
}

VELKORA_TEST_MAIN(TestLimits)
#include "tst_limits.moc"
