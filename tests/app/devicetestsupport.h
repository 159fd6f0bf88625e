#pragma once

// Support of the tests of the editor with a device: the device emulator on the test suite's
// JACK server, beside the window tests' home and window.

#include "apptestsupport.h"
#include "deviceemulator.h"
#include "emulator_presets.h"
#include "miditestsupport.h"

#include "mididevicemanager.h"
#include "syncvelkoradialog.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>

// The fixture of the device tests: the window tests' fixture and the emulator, with the store of
// the presets it receives where a test reads them.
class DeviceTestCase : public EditorTestCase
{
protected:
    std::unique_ptr<DeviceEmulator> emulator;
    std::shared_ptr<EmulatorPresets> presets;

    // Makes the emulator under `name`, lets `prepare` set it up, and plugs it. A caller that
    // goes on after a failure checks QTest::currentTestFailed().
    void plugEmulator(const QString &name, const std::function<void(DeviceEmulator &)> &prepare = {})
    {
        emulator = std::make_unique<DeviceEmulator>(name);
        if (prepare)
            prepare(*emulator);
        QString why;
        QVERIFY2(emulator->plug(&why), qPrintable(why));
    }
    void plugEmulatorWithPresets(const QString &name)
    {
        plugEmulator(name, [this](DeviceEmulator &device) { presets = EmulatorPresets::install(&device); });
    }
    // The device sends a slot's preset that nobody asked for, as when it is played with.
    bool sendUnaskedPreset(int slot) { return emulator->send(presets->dump(slot)); }
    // The answers the emulator held (EmulatorPresets::holdAnswers) sent now, late.
    bool sendHeldAnswers()
    {
        bool sent = true;
        for (const QByteArray &answer : presets->takeHeldAnswers())
            sent &= emulator->send(answer);
        return sent;
    }
    // A slot loaded as the user loads it: the Hardware menu opened by a click on the menu bar,
    // "Load Preset" clicked, then the slot's entry (0 to 3 for "Slot A" to "Slot D").
    bool loadSlotFromHardwareMenu(int slot)
    {
        QMenuBar *bar = editor->window->mainMenuBar;
        QAction *hardware = nullptr;
        for (QAction *title : bar->actions())
            if (title->text() == QLatin1String("Hardware"))
                hardware = title;
        QMenu *load = editor->window->loadPresetMenu;
        QAction *entry = load->actions().value(slot);
        if (!hardware || !hardware->menu() || !entry || !load->isEnabled())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(hardware).center());
        if (!QTest::qWaitFor([&] { return hardware->menu()->isVisible(); }, 2000))
            return false;
        QTest::mouseClick(hardware->menu(), Qt::LeftButton, Qt::NoModifier,
                          hardware->menu()->actionGeometry(load->menuAction()).center());
        if (!QTest::qWaitFor([&] { return load->isVisible(); }, 2000))
            return false;
        QTest::mouseClick(load, Qt::LeftButton, Qt::NoModifier, load->actionGeometry(entry).center());
        return true;
    }
    // Counts the device's messages as the editor's window receives them: once one is counted,
    // the editor's own receiver, connected before, has had it. Connect it after the last sync
    // road or slot load, which drop every receiver.
    struct Arrivals
    {
        QObject context;
        int count = 0;
        explicit Arrivals(MidiDeviceManager *link)
        {
            QObject::connect(link, &MidiDeviceManager::signalRxSysExBA, &context, [this] { ++count; });
        }
    };
    // The Settings tab turned to, with the main window in front, as the user works in it.
    void turnToSettings()
    {
        MainWindow &mw = *editor->window;
        auto *tabs = mw.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        tabs->setCurrentWidget(mw.findChild<QWidget *>(QStringLiteral("tab_settings")));
        mw.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&mw));
    }
    void clickInto(QSpinBox *box)
    {
        QTest::mouseClick(box->findChild<QLineEdit *>(), Qt::LeftButton);
        QVERIFY(box->hasFocus());
    }
    // A spin box clicked into, its text replaced by `text` typed, and left by the key `leave`.
    void typeAndLeave(QSpinBox *box, const QString &text, Qt::Key leave)
    {
        clickInto(box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, leave);
    }
    // The open sync dialog answered by the button of one road.
    void chooseSyncRoad(const QString &road)
    {
        QPushButton *button = nullptr;
        for (QPushButton *each : editor->window->syncDialog->findChildren<QPushButton *>())
            if (each->text() == road)
                button = each;
        QVERIFY(button);
        button->click();
        QVERIFY(MidiTest::waitUntil([&] { return !editor->window->syncDialog->isVisible(); }, 2000));
    }
    void unplugEmulator()
    {
        presets.reset();
        emulator.reset();
    }
};
