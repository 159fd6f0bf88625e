#include "presetmanager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>

namespace {

// Pitch-bend Min and Max for the bend ranges 0 to 12 semitones.
constexpr unsigned char pitchBendMinTable[13] = {64, 58, 53, 48, 43, 37, 32, 27, 22, 16, 11, 6, 0};
constexpr unsigned char pitchBendMaxTable[13] = {64, 69, 74, 79, 85, 90, 95, 100, 106, 111, 116, 121, 127};

// A spin box's value as a text, to compare with the values it showed before.
QString fieldValueText(const QObject *field)
{
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(field))
        return QString::number(box->value(), 'g', 6);
    if (const auto *box = qobject_cast<const QSpinBox *>(field))
        return QString::number(box->value());
    return QString();
}

int checkBoxBit(QObject *widget)
{
    const auto *box = qobject_cast<QCheckBox *>(widget);
    return box && box->checkState() != Qt::Unchecked ? 1 : 0;
}

// A value by the widget's exact class; invalid for any other class.
QVariant widgetValue(QObject *widget, const QString &className, bool withDouble)
{
    if (className == QLatin1String("QComboBox"))
        return static_cast<QComboBox *>(widget)->currentText();
    if (className == QLatin1String("QSpinBox"))
        return static_cast<QSpinBox *>(widget)->value();
    if (withDouble && className == QLatin1String("QDoubleSpinBox"))
        return static_cast<QDoubleSpinBox *>(widget)->value();
    if (className == QLatin1String("QCheckBox"))
        return static_cast<QCheckBox *>(widget)->isChecked();
    return QVariant();
}

// The device takes the two thresholds as one setting: an edit of either never leaves a stored
// pair with the off threshold at or above the on threshold. The other threshold then goes with
// the edit as its box shows it, kept below (above) the edited one; where that moves it (the
// boxes' limits do not keep them apart while no library preset is selected), its box shows the
// value sent. Returns that box, or null.
QSpinBox *keepThresholdsApart(ParamMap &buffer, const QString &edited, const QWidget *window)
{
    const QString on = QStringLiteral("Globals_On_Thresh");
    const QString off = QStringLiteral("Globals_Off_Thresh");
    if ((edited != on && edited != off) || !window
        || buffer.value(off).toInt() < buffer.value(on).toInt())
        return nullptr;
    auto *other = window->findChild<QSpinBox *>(edited == on ? off : on);
    if (!other)
        return nullptr;
    const int kept = edited == on ? qMin(other->value(), buffer.value(on).toInt() - 1)
                                  : qMax(other->value(), buffer.value(off).toInt() + 1);
    buffer.insert(edited == on ? off : on, kept);
    other->setValue(kept);
    return other;
}

} // namespace

// A spin box reports when its editing ends: Return or Enter; the focus leaving it (Tab, a click
// elsewhere, or commitTypedValue finishing it so); or a popup opening over it (a menu bar menu,
// its own context menu, a combo's list) while it keeps the focus. Return is an edit unless
// (outside the pane) it repeats the edit just taken; leaving is an edit only with a value other
// than the one the field last showed; a popup is never one: nothing is stored, marked or sent,
// and the field keeps its value and the focus.
void PresetManager::slotValueChanged()
{
    QObject *widget = sender();
    if (widget && widget == fieldBeingFinished)
        return;
    auto *field = qobject_cast<QAbstractSpinBox *>(widget);
    const bool returned = field && field != fieldBeingLeft && field->hasFocus();
    if (returned && QApplication::activePopupWidget())
        return;
    fieldBeingFinished = widget;
    emit signalClearFocus();
    fieldBeingFinished = nullptr;
    if (!widget)
        return;
    const QString name = widget->objectName();
    const QString className = QString::fromLatin1(widget->metaObject()->className());

    if (field) {
        const QString valueText = fieldValueText(field);
        const bool pane = name.startsWith(QLatin1String("Controller"));
        // A field left as it was shown is no edit. Return takes the value shown, unless (outside
        // the pane, whose fields serve changing selections) it repeats the edit just taken.
        if (returned ? !pane && name == lastSpinBoxName && valueText == lastSpinBoxValue
                     : shownValues.value(field) == valueText)
            return;
        shownValues.insert(field, valueText);
        if (!pane) {
            lastSpinBoxName = name;
            lastSpinBoxValue = valueText;
        }
    }

    if (controllerPaneLoading)
        return;
    // A combo left blank (a text its list lacks) has no value to store.
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->currentIndex() < 0)
        return;

    auto *spinBox = qobject_cast<QSpinBox *>(widget);
    auto *doubleSpinBox = qobject_cast<QDoubleSpinBox *>(widget);
    auto *comboBox = qobject_cast<QComboBox *>(widget);

    if (specialParamNames.contains(name)) {
        if (name.contains(QLatin1String("Gain"))
            || name == QLatin1String("Keyboard_Global_Bend_Pad_Sensitivity")
            || name == QLatin1String("Keyboard_Global_Pressure_Sensitivity")) {
            if (doubleSpinBox)
                editBuffer.insert(name, doubleSpinBox->value() * 100.0);
        } else if (name.contains(QLatin1String("Globals_Tilt_Sensitivity"))) {
            if (spinBox)
                editBuffer.insert(name, 127 - spinBox->value());
        } else if (name.contains(QLatin1String("Keyboard_Global_LED_Mode"))) {
            editBuffer.insert(QStringLiteral("Keyboard_Global_LED_Mode"), checkBoxBit(widget));
        } else if (name.contains(QLatin1String("Keyboard_Global_Channel_Rotation_Active"))) {
            const int on = checkBoxBit(widget);
            editBuffer.insert(QStringLiteral("Keyboard_Global_Channel_Rotation_Active"), on);
            emit signalSetEnableUiParam(QStringLiteral("Keyboard_Global_Polyphony_Number"), on == 1);
        } else if (name.startsWith(QLatin1String("CV_Out_CV"))
                   && name.endsWith(QLatin1String("MIDI_Input_Type"))) {
            if (comboBox)
                editBuffer.insert(name, comboBox->currentText());
        } else if (name.contains(QLatin1String("Keyboard_Global_Pitch_Bend_Range"))) {
            if (spinBox) {
                const int range = spinBox->value();
                editBuffer.insert(name, range);
                // The tables end at 12 semitones; wider ranges bend over the full span.
                const int row = std::clamp(range, 0, 12);
                QWidget *window = parentWidget();
                if (auto *min = window ? window->findChild<QSpinBox *>(
                                             QStringLiteral("Keyboard_Pitch_Bend_Min"))
                                       : nullptr)
                    min->setValue(pitchBendMinTable[row]);
                if (auto *max = window ? window->findChild<QSpinBox *>(
                                             QStringLiteral("Keyboard_Pitch_Bend_Max"))
                                       : nullptr)
                    max->setValue(pitchBendMaxTable[row]);
                // Shown, not stored: the user's own edit of Min or Max stores them.
                for (const char *limit : {"Keyboard_Pitch_Bend_Min", "Keyboard_Pitch_Bend_Max"})
                    noteShownValues(window ? window->findChild<QSpinBox *>(QLatin1String(limit)) : nullptr);
            }
        } else if (name.endsWith(QLatin1String("Channel"))) {
            if (spinBox)
                editBuffer.insert(name, spinBox->value() - 1);
        } else if (name.contains(QLatin1String("CV_Gate_Articulation"))) {
            editBuffer.insert(QStringLiteral("CV_Gate_Articulation"), checkBoxBit(widget));
        } else if (name.contains(QLatin1String("CV_Gate_S_Trig"))) {
            editBuffer.insert(QStringLiteral("CV_Gate_S_Trig"), checkBoxBit(widget));
        }
    } else if (name.startsWith(QLatin1String("Controller"))) {
        if (name.contains(QLatin1String("Global"))) {
            if (className == QLatin1String("QComboBox"))
                editBuffer.insert(QStringLiteral("Controller_Global_MIDI_Output_Device"),
                                  comboBox->currentText());
        } else {
            const QString suffix = name.contains(QLatin1String("Bend"))
                ? name.mid(int(qstrlen("Controller_Bend_Pad")))
                : name.mid(int(qstrlen("Controller_Key")));
            for (const QString &selected : qAsConst(selections)) {
                const QString key = selected.contains(QLatin1String("Bend"))
                    ? QLatin1String("Controller_Bend_Pad_00") + suffix
                    : QLatin1String("Controller_Key_")
                        + selected.mid(int(qstrlen("Key_Highlight_"))) + suffix;
                // The bend pad has no toggle fields: nothing is written for a field it lacks.
                if (!defaultParamMap.contains(key))
                    continue;
                QVariant value;
                if (key.endsWith(QLatin1String("Channel"))) {
                    if (spinBox)
                        value = spinBox->value() - 1;
                } else {
                    value = widgetValue(widget, className, false);
                }
                if (!value.isValid())
                    continue;
                editBuffer.insert(key, value);
                // A key in the keyboard layer has no toggle: the pane clears it, and the same
                // edit stores that.
                if (suffix == QLatin1String("_Keyboard_Layer_Enable_Disable") && value.toBool()
                    && key.startsWith(QLatin1String("Controller_Key_")))
                    editBuffer.insert(key.left(key.size() - suffix.size()) + QLatin1String("_Toggle_On_Off"),
                                      false);
            }
        }
    } else if (name.startsWith(QLatin1String("Keyboard")) || name.startsWith(QLatin1String("SEQ"))
               || name.startsWith(QLatin1String("CV")) || name.startsWith(QLatin1String("Globals"))) {
        const QVariant value = widgetValue(widget, className, true);
        if (value.isValid())
            editBuffer.insert(name, value);
        noteShownValues(keepThresholdsApart(editBuffer, name, parentWidget()));
    }

    slotApplyEdit(QVariantMap());
}

void PresetManager::slotApplyEdit(QVariantMap changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        editBuffer.insert(it.key(), it.value());
    const QString selectedKey = libraryKey(selectedPresetIndex);
    if (selectedPresetIndex >= 0 && jsonMasterMapEDITABLE.contains(selectedKey))
        jsonMasterMapEDITABLE.insert(selectedKey, editBuffer);
    emit signalLimitSourceOutputMenus();
    slotSyncEditBufferToDevice();
    dirty = true;
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::PresetEdited), 0);
    emit signalPresetsChangedByUser();
}

void PresetManager::slotWidgetsRefreshed()
{
    lastSpinBoxName.clear();
    lastSpinBoxValue.clear();
    noteShownValues(parentWidget());
}

void PresetManager::noteShownValues(const QWidget *area)
{
    if (!area)
        return;
    if (qobject_cast<const QAbstractSpinBox *>(area))
        shownValues.insert(area, fieldValueText(area));
    const QList<QAbstractSpinBox *> fields = area->findChildren<QAbstractSpinBox *>();
    for (const QAbstractSpinBox *field : fields)
        shownValues.insert(field, fieldValueText(field));
}

QAbstractSpinBox *PresetManager::focusedParameterField() const
{
    QWidget *window = parentWidget();
    auto *field = window ? qobject_cast<QAbstractSpinBox *>(window->focusWidget()) : nullptr;
    if (!field)
        return nullptr;
    const QString name = field->objectName();
    // Only the parameter fields and the controller pane's fields edit presets.
    if (!defaultParamMap.contains(name) && !name.startsWith(QLatin1String("Controller_Key_"))
        && !name.startsWith(QLatin1String("Controller_Bend_Pad_")))
        return nullptr;
    return field;
}

bool PresetManager::valueBeingTyped() const
{
    const QAbstractSpinBox *field = focusedParameterField();
    return field && (!field->hasAcceptableInput() || shownValues.value(field) != fieldValueText(field));
}

void PresetManager::commitTypedValue()
{
    QAbstractSpinBox *field = focusedParameterField();
    if (!field)
        return;
    field->interpretText();
    // Finished as a Tab finishes it, also while the window is not active.
    fieldBeingLeft = field;
    emit field->editingFinished();
    fieldBeingLeft = nullptr;
}

void PresetManager::slotSelectControllerLayerKey()
{
    if (!multiSelect)
        selections.clear();
    const QString name = sender() ? sender()->objectName() : QString();
    if (!name.isEmpty()) {
        if (selections.contains(name)) {
            if (selections.size() >= 2)
                selections.removeAll(name);
        } else {
            selections.append(name);
        }
    }
    // The pane always edits at least one key.
    if (selections.isEmpty())
        selections.append(QStringLiteral("Key_Highlight_0"));
    emit signalControlLayerSelectedComponents(selections);
}

void PresetManager::slotSyncEditBufferToDevice()
{
    if (syncFlag && !presetReceivedFlag && !JSONLoading)
        emit signalSysExEncodePreset(editBuffer, 99);
}

void PresetManager::slotSyncEditBufferToDevicePreset()
{
    const QString name = sender() ? sender()->objectName() : QString();
    QString number = name;
    number.remove(QStringLiteral("syncPreset"));
    bool ok = false;
    int slot = number.toInt(&ok);
    if (!ok || slot < 0 || slot > 3) {
        qWarning() << "Sync Edit Buffer to Device Preset: no device slot in" << name;
        return;
    }
    qDebug() << "Sync Edit Buffer to Device Preset" << slot;

    for (int i = 0; i < 4; ++i) {
        const QString key = QStringLiteral("boardPreset%1").arg(i);
        if (presetSettings->value(key, 0).toInt() == selectedPresetIndex)
            presetSettings->setValue(key, -1);
    }
    presetSettings->setValue(QStringLiteral("boardPreset%1").arg(slot), selectedPresetIndex);
    emit signalUpdateLibraryPresetsUi(QVariantMap(), int(LibraryListAction::SlotAssigned), slot);
    emit signalSysExEncodePreset(editBuffer, uchar(slot));
}
