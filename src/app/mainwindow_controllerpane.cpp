// Controller pane: the selected sensor buttons outlined, and the first selected sensor's
// values shown in the pane's one set of widgets. Showing them is not an edit.
#include "mainwindow.h"

#include "presetmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// The border is as wide as the selected outline's but fully transparent, so outlining a key never
// changes its size.
const char keyIdle[] =
    "border:2px solid rgba(10, 255, 255, 0);border-radius: 4px;border-bottom-left-radius:8.0;"
    "border-bottom-right-radius:8.0;border-top-left-radius:8.0;border-top-right-radius:8.0;";
// The same invisible 2px border for the bend pad, so its selected outline does not resize it
// either.
const char bendIdle[] =
    "border:2px solid rgba(10, 255, 0,0);border-radius: 4px;border-bottom-left-radius:8.0;"
    "border-bottom-right-radius:8.0;border-top-left-radius:8.0;border-top-right-radius:8.0;";
// Opaque green outline applied to every button named in the selection.
const char selectedOutline[] =
    "border:2px solid rgb(10, 255, 0);border-radius: 4px;border-bottom-left-radius:8.0;"
    "border-bottom-right-radius:8.0;border-top-left-radius:8.0;border-top-right-radius:8.0;";

// The fields both panes share, in loading order; the key pane adds its toggle fields.
const char *const sensorFields[] = {"Note_Number", "Note_Velocity", "Pressure_Control_Number",
                                    "Pressure_Return_Value", "Tilt_Control_Number",
                                    "Tilt_Return_Value"};

} // namespace

// Every highlight is reset first and the named ones are outlined again, so the previous selection
// never survives. The early return comes before the loading flag is raised, so an empty call never
// leaves it set.
void MainWindow::slotUpdateControllerLayerHighlightUi(QStringList activeKeys)
{
    // The library never hands an empty selection; there is nothing to show for one.
    if (activeKeys.isEmpty())
        return;
    presetManager->controllerPaneLoading = true;

    // The keys are Key_Highlight_0 to Key_Highlight_24; a number with no button is skipped.
    for (int n = 0; n < 25; ++n) {
        if (auto *button = findChild<QPushButton *>(QStringLiteral("Key_Highlight_%1").arg(n)))
            button->setStyleSheet(QLatin1String(keyIdle));
    }
    if (auto *bend = findChild<QPushButton *>(QStringLiteral("Bend_Highlight")))
        bend->setStyleSheet(QLatin1String(bendIdle));
    // Entries are object names; one that matches no button outlines nothing here.
    for (const QString &name : qAsConst(activeKeys)) {
        if (auto *button = findChild<QPushButton *>(name))
            button->setStyleSheet(QLatin1String(selectedOutline));
    }

    // Only the first entry fills the pane: for ["Key_Highlight_7", "Key_Highlight_3"], key 7's
    // values are shown while both keys are outlined.
    const QString first = activeKeys.first();
    auto *panes = findChild<QStackedWidget *>(QStringLiteral("Edit_Panes"));
    // An entry that names no sensor button shows nothing.
    if (findChild<QPushButton *>(first)) {
        if (first.contains(QLatin1String("Key"))) {
            panes->setCurrentIndex(0);
            // The text after the prefix is the key index, e.g. "Key_Highlight_7" gives "7", which
            // loadKeyPane turns into the stored prefix "Controller_Key_7_".
            loadKeyPane(first.mid(int(qstrlen("Key_Highlight_"))));
        } else if (first.contains(QLatin1String("Bend"))) {
            panes->setCurrentIndex(1);
            loadBendPadPane();
        }
    }

    // Exact, case-sensitive matching; a stored name the combo lacks gives -1, which leaves no
    // entry selected. The blocker keeps this from being reported as a user change.
    const QString outputKey = QStringLiteral("Controller_Global_MIDI_Output_Device");
    if (auto *output = findChild<QComboBox *>(outputKey)) {
        const QSignalBlocker blocker(output);
        output->setCurrentIndex(output->findText(presetManager->editBuffer.value(outputKey).toString(),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Runs while controllerPaneLoading is still true, after every widget has its value.
    presetManager->noteShownValues(panes);
    presetManager->controllerPaneLoading = false;
}

namespace {

// The offset turns a stored number into a shown one. A missing widget is ignored, and the blocker
// stops setValue emitting valueChanged.
void showNumber(QWidget *window, const QString &widgetName, const QVariant &value, int offset = 0)
{
    if (auto *spin = window->findChild<QSpinBox *>(widgetName)) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value.toInt() + offset);
    }
}

// Same as showNumber for check boxes: missing ones are skipped and toggled is not emitted.
void showTruth(QWidget *window, const QString &widgetName, const QVariant &value)
{
    if (auto *box = window->findChild<QCheckBox *>(widgetName)) {
        const QSignalBlocker blocker(box);
        box->setChecked(value.toBool());
    }
}

} // namespace

namespace {

// Channel and the two layer switches, which keys and the bend pad share; loaded first.
void showLayerFields(QWidget *window, const ParamMap &buffer, const QString &stored, const QString &shown)
{
    // Channels are stored from 0 and shown from 1: a stored 9 shows as 10.
    showNumber(window, shown + QLatin1String("Channel"), buffer.value(stored + QLatin1String("Channel")), 1);
    for (const char *field : {"Controller_Layer_Enable_Disable", "Keyboard_Layer_Enable_Disable"})
        showTruth(window, shown + QLatin1String(field), buffer.value(stored + QLatin1String(field)));
}

// Fields are filled in the order of sensorFields.
void showSensorFields(QWidget *window, const ParamMap &buffer, const QString &stored, const QString &shown)
{
    for (const char *field : sensorFields)
        showNumber(window, shown + QLatin1String(field), buffer.value(stored + QLatin1String(field)));
}

} // namespace

// Every key reads its own stored prefix, but all of them write into the same Controller_Key_
// widgets. The toggle's state is decided after the keyboard-layer box is filled, and the toggle
// parameters after the toggle is filled.
void MainWindow::loadKeyPane(const QString &keyIndex)
{
    const ParamMap &buffer = presetManager->editBuffer;
    const QString stored = QStringLiteral("Controller_Key_%1_").arg(keyIndex);
    const QString shown = QStringLiteral("Controller_Key_");

    showLayerFields(this, buffer, stored, shown);
    auto *keyboardLayer = findChild<QCheckBox *>(shown + QLatin1String("Keyboard_Layer_Enable_Disable"));
    // A partially checked box counts as on; a missing box counts as off.
    slotEnableDisableToggleControl(keyboardLayer && keyboardLayer->checkState() != Qt::Unchecked);

    showSensorFields(this, buffer, stored, shown);
    for (const char *field : {"Toggle_Control_Number", "Toggle_Value", "Toggle_Return_Value"})
        showNumber(this, shown + QLatin1String(field), buffer.value(stored + QLatin1String(field)));
    showTruth(this, shown + QLatin1String("Toggle_On_Off"), buffer.value(stored + QLatin1String("Toggle_On_Off")));
    auto *toggle = findChild<QCheckBox *>(shown + QLatin1String("Toggle_On_Off"));
    slotEnableDisableToggleParameters(toggle && toggle->checkState() != Qt::Unchecked);
}

// A single bend pad is stored, under index 00, and it has no toggle fields.
void MainWindow::loadBendPadPane()
{
    const QString stored = QStringLiteral("Controller_Bend_Pad_00_");
    const QString shown = QStringLiteral("Controller_Bend_Pad_");
    showLayerFields(this, presetManager->editBuffer, stored, shown);
    showSensorFields(this, presetManager->editBuffer, stored, shown);
}

// With the keyboard layer on, the toggle is forced off and disabled and its parameters greyed.
// With it off, the toggle is enabled again and its parameters come back only if it is still
// checked.
void MainWindow::slotEnableDisableToggleControl(bool toggled)
{
    auto *toggle = findChild<QCheckBox *>(QStringLiteral("Controller_Key_Toggle_On_Off"));
    if (!toggle)
        return;
    if (toggled) {
        slotEnableDisableToggleParameters(false);
        {
            // Shown only: the library stored the cleared toggle with the edit that got here.
            const QSignalBlocker blocker(toggle);
            // The blocker stops the toggle emitting toggled for this change.
            toggle->setChecked(false);
        }
        toggle->setEnabled(false);
    } else {
        toggle->setEnabled(true);
        if (toggle->checkState() != Qt::Unchecked)
            slotEnableDisableToggleParameters(true);
    }
}

void MainWindow::slotEnableDisableToggleParameters(bool toggled)
{
    QString sheet = QStringLiteral(
        "font-family:Arial;border-radius:4.0;border-color:black;background-color: rgba(67, 67, 67, "
        "255);font-size: 11px;color: white;padding:0, 3, 0, 0;");
    // Only the text colour differs between the enabled and disabled look.
    if (!toggled)
        sheet.replace(QLatin1String("color: white;"), QLatin1String("color: gray;"));
    for (const char *name : {"Controller_Key_Toggle_Control_Number", "Controller_Key_Toggle_Return_Value",
                             "Controller_Key_Toggle_Value"}) {
        if (auto *field = findChild<QSpinBox *>(QLatin1String(name))) {
            field->setEnabled(toggled);
            field->setStyleSheet(sheet);
        }
    }
}

// Shift held alone extends the selection; Shift with Ctrl or Alt is another command. The Shift
// key's own events are read by the key, whichever way the platform reports its modifier.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Keypad is ignored as well. For Shift+Ctrl, others is Ctrl, so multiSelect is left as it was.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others == Qt::NoModifier
        && (event->key() == Qt::Key_Shift || event->modifiers().testFlag(Qt::ShiftModifier)))
        presetManager->multiSelect = true;
    // The base class still sees every key press.
    QMainWindow::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    // The flag clears when Shift itself is released, or when any key is released while Shift is
    // not held.
    if (event->key() == Qt::Key_Shift || !event->modifiers().testFlag(Qt::ShiftModifier))
        presetManager->multiSelect = false;
    QMainWindow::keyReleaseEvent(event);
}
