// Refresh: a parameter map shown in the parameter widgets, in the units they show.
//
// Setting a widget is not an edit: every widget is set with its signals blocked, so a refresh
// never stores, marks or sends anything. A value a widget cannot show (out of its range, the
// bend pad's substitution, a text its list lacks) is shown as the widget can and stays in the
// preset as stored until the user edits that widget. What the edit road would have done on the
// side (polyphony enabled by channel rotation, the choice limits) is done here directly.
#include "mainwindow.h"

#include "presetmanager.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

bool isChecked(const QVariant &value)
{
    return value.toInt() >= 1 || (value.type() == QVariant::Bool && value.toBool());
}

} // namespace

void MainWindow::slotUpdateParametersUi(QVariantMap map)
{
    qDebug() << "slotUpdateParametersUi called";
    // A preset's thresholds are shown as stored, not as the last preset's pair allowed.
    relaxThresholdLimits();

    const QStringList &special = presetManager->specialParamNames;
    const auto showText = [this](QComboBox *combo, const QString &key, const QString &text) {
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(index);
        // The combo shows blank; the stored text stays in the preset untouched.
        const QString reported = key + QLatin1Char('\n') + text;
        if (index < 0 && !reportedForeignTexts.contains(reported)) {
            reportedForeignTexts << reported;
            qWarning().noquote() << "Refresh:" << key << "holds" << ('"' + text + '"')
                                 << "which its list does not offer; the combo is left blank";
        }
    };

    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &v = it.value();
        QWidget *widget = parameterWidgets.value(key);
        if (!widget)
            continue;
        const QSignalBlocker blocker(widget);
        auto *combo = qobject_cast<QComboBox *>(widget);
        auto *spin = qobject_cast<QSpinBox *>(widget);
        auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(widget);
        auto *check = qobject_cast<QCheckBox *>(widget);

        if (key.startsWith(QLatin1String("Controller"))) {
            if (combo)
                showText(combo, key, v.toString());
        } else if (special.contains(key)) {
            if (doubleSpin) {
                double shown = v.toDouble() / 100.0;
                if (key == QLatin1String("Keyboard_Global_Bend_Pad_Sensitivity") && v.toInt() <= 24)
                    shown = 1.0;
                doubleSpin->setValue(shown);
            } else if (check) {
                check->setChecked(isChecked(v));
                if (key == QLatin1String("Keyboard_Global_Channel_Rotation_Active"))
                    slotSetEndableUiElement(QStringLiteral("Keyboard_Global_Polyphony_Number"),
                                            check->isChecked());
            } else if (combo && key.startsWith(QLatin1String("CV_Out_CV"))
                       && key.endsWith(QLatin1String("MIDI_Input_Type"))) {
                showText(combo, key, v.toString().remove(QStringLiteral(" CV Out")));
            } else if (spin && key.endsWith(QLatin1String("Channel"))) {
                spin->setValue(v.toInt() + 1);
            } else if (spin && key == QLatin1String("Keyboard_Global_Pitch_Bend_Range")) {
                spin->setValue(v.toInt());
            } else if (spin && key == QLatin1String("Globals_Tilt_Sensitivity")) {
                spin->setValue(127 - v.toInt());
            }
        } else if (combo) {
            showText(combo, key, v.toString());
        } else if (spin) {
            spin->setValue(v.toInt());
        } else if (doubleSpin) {
            doubleSpin->setValue(v.toDouble());
        }
    }

    coupleThresholds();
    presetManager->slotWidgetsRefreshed();
    checkLedRefreshAction();
    slotLimitSourceOutputMenus();
}

void MainWindow::relaxThresholdLimits()
{
    if (!globalsOnThresh || !globalsOffThresh)
        return;
    globalsOnThresh->setMinimum(formOnThreshMinimum);
    globalsOffThresh->setMaximum(formOffThreshMaximum);
}
