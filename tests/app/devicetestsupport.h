#pragma once

// Support of the tests of the editor with a device: the device emulator on the test suite's
// JACK server, beside the window tests' home and window.

#include "apptestsupport.h"
#include "deviceemulator.h"
#include "emulator_presets.h"
#include "miditestsupport.h"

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
    void unplugEmulator()
    {
        presets.reset();
        emulator.reset();
    }
};
