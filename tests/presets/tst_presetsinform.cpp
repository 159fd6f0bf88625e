/*
 * Checks that every value in the preset manager's defaults and in each factory preset fits the
 * main window widget that shows it, and that changing the pitch bend range updates the form's bend
 * limits. Each test builds a fresh form from Ui_MainWindow inside its own IsolatedStore, with a
 * PresetManager parented to the window. widgetFor maps a parameter key to its widget. unshowable
 * converts each value the way that widget displays it and collects one message per misfit.
 */
#include "factorypresetchecks.h"
#include "presetmanager.h"
#include "presettestsupport.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// The defaults and the factory presets against the main window's own widgets:
// every value is one its widget can show.
class TestPresetsInForm : public QObject
{
    Q_OBJECT

private:
    // Created in init and reset in cleanup, so each test starts from a fresh store.
    std::unique_ptr<IsolatedStore> store;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<Ui_MainWindow> ui;
    // Not owned here: its parent is the window, so it is deleted when cleanup resets the window
    // and dangles until the next init.
    PresetManager *presets = nullptr;

    // The widget that shows the key: its own, or the controller pane's field.
    QWidget *widgetFor(const QString &key) const
    {
        if (auto *own = window->findChild<QWidget *>(key))
            return own;
        // Per-key controller fields share one pane field, so "Controller_Key_5_Velocity" captures
        // "Key_5" and "Velocity" and looks up "Controller_Key_Velocity".
        static const QRegularExpression pane(QStringLiteral("^Controller_(Key_\\d+|Bend_Pad_00)_(.+)$"));
        const QRegularExpressionMatch match = pane.match(key);
        // A null result makes unshowable skip the key.
        if (!match.hasMatch() || key == QLatin1String("Controller_Global_MIDI_Output_Device"))
            return nullptr;
        const QString family = match.captured(1).startsWith(QLatin1String("Key")) ? QStringLiteral("Controller_Key_")
                                                                                 : QStringLiteral("Controller_Bend_Pad_");
        return window->findChild<QWidget *>(family + match.captured(2));
    }

    // Returns one readable message per value its widget cannot show; an empty list means every
    // value fits.
    QStringList unshowable(const ParamMap &preset) const
    {
        QStringList problems;
        for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
            const QString &key = it.key();
            const QVariant &value = it.value();
            QWidget *widget = widgetFor(key);
            // The form keeps program change D in a disabled holder whose range (10 to 250)
            // has no place for "off" (-1); it is never edited there.
            if (!widget || key == QLatin1String("Keyboard_Global_Program_Change_D"))
                continue;
            const bool special = presets->specialParamNames.contains(key);
            if (auto *combo = qobject_cast<QComboBox *>(widget)) {
                QString text = value.toString();
                // Stored items carry a " CV Out" suffix that the combo's items lack, so it is
                // stripped before the exact, case-sensitive match.
                if (key.startsWith(QLatin1String("CV_Out_CV")) && key.endsWith(QLatin1String("MIDI_Input_Type")))
                    text.remove(QStringLiteral(" CV Out"));
                if (combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                    problems << QStringLiteral("%1: \"%2\" is no item").arg(key, text);
            } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
                int shown = value.toInt();
                // Channels are stored zero-based and shown one-based (stored 0 shows 1), and tilt
                // sensitivity is stored inverted (stored 27 shows 100).
                if (key.endsWith(QLatin1String("Channel")))
                    shown += 1;
                else if (key == QLatin1String("Globals_Tilt_Sensitivity"))
                    shown = 127 - shown;
                if (shown < spin->minimum() || shown > spin->maximum())
                    problems << QStringLiteral("%1: %2 outside %3..%4").arg(key).arg(shown).arg(spin->minimum()).arg(spin->maximum());
            } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
                // Special parameters are stored in hundredths, so a stored 250 is shown as 2.5.
                const double shown = special ? value.toDouble() / 100.0 : value.toDouble();
                // The 1e-9 slack keeps rounding from the division from flagging a value that sits
                // exactly on a bound.
                if (shown < spin->minimum() - 1e-9 || shown > spin->maximum() + 1e-9)
                    problems << QStringLiteral("%1: %2 outside %3..%4").arg(key).arg(shown).arg(spin->minimum()).arg(spin->maximum());
            } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
                if (value.toString().size() > edit->maxLength())
                    problems << QStringLiteral("%1: \"%2\" too long").arg(key, value.toString());
            } else if (!qobject_cast<QCheckBox *>(widget)) {
                problems << QStringLiteral("%1: shown by a %2").arg(key, widget->metaObject()->className());
            }
        }
        return problems;
    }

private slots:
    void init()
    {
        store = std::make_unique<IsolatedStore>();
        window = std::make_unique<QMainWindow>();
        ui = std::make_unique<Ui_MainWindow>();
        ui->setupUi(window.get());
        presets = new PresetManager(window.get());
    }
    void cleanup()
    {
        window.reset();
        ui.reset();
        store.reset();
    }

    void defaultsAreShowable()
    {
        // Joining the problems one per line lists every misfit in a single failure message.
        const QStringList problems = unshowable(presets->defaultParamMap);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void factoryPresetsAreShowable_data()
    {
        QTest::addColumn<QString>("menuName");
        // One data row per factory preset, named by its menu name.
        for (const FactoryPreset &preset : ::factoryPresets())
            QTest::newRow(qPrintable(preset.menuName)) << preset.menuName;
    }
    void factoryPresetsAreShowable()
    {
        QFETCH(QString, menuName);
        // The load must succeed, or editBuffer would not hold this preset's values.
        QVERIFY(presets->slotLoadPresetFileIntoEditBuffer(factoryPresetResource(menuName)));
        const QStringList problems = unshowable(presets->editBuffer);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void pitchBendRangeSetsTheFormsLimits()
    {
        auto *range = window->findChild<QSpinBox *>("Keyboard_Global_Pitch_Bend_Range");
        QVERIFY(range);
        // String-based connect returns false when the signal or slot is missing, which QVERIFY
        // reports.
        QVERIFY(QObject::connect(range, SIGNAL(editingFinished()), presets, SLOT(slotValueChanged())));
        range->setValue(2);
        // setValue does not emit editingFinished, so the signal is emitted by hand to reach
        // slotValueChanged.
        emit range->editingFinished();
        QCOMPARE(window->findChild<QSpinBox *>("Keyboard_Pitch_Bend_Min")->value(), 53);
        QCOMPARE(window->findChild<QSpinBox *>("Keyboard_Pitch_Bend_Max")->value(), 74);
        // At the largest range the limits open to the full 0 to 127.
        range->setValue(range->maximum());
        emit range->editingFinished();
        QCOMPARE(window->findChild<QSpinBox *>("Keyboard_Pitch_Bend_Min")->value(), 0);
        QCOMPARE(window->findChild<QSpinBox *>("Keyboard_Pitch_Bend_Max")->value(), 127);
    }
};

VELKORA_TEST_MAIN(TestPresetsInForm)
#include "tst_presetsinform.moc"
