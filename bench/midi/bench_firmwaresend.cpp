// Time to send the carried firmware image to a device in its bootloader (the emulator,
// over the MIDI system; start a JACK server first), and how well the window keeps up
// meanwhile: the longest the GUI thread went without running a 10 ms timer, and how many
// times a progress bar was repainted during the send.
#include "deviceemulator.h"
#include "emulator_bootloader.h"
#include "firmwareresources.h"
#include "mididevicemanager.h"
#include "zem_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Both the input and output port numbers are looked up under this one name, and the run is skipped
// if either is still negative after 5 s.
const QString devicePort = QStringLiteral("Velkora Port 1");

// Runs the event loop in slices of at most 5 ms until done holds or timeoutMs passes. The result
// is done() checked once more, so a condition that turns true during the last slice still counts
// as success.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void imageToBootloader(benchmark::State &state)
{
    QString why;
    if (!MidiPlatform::systemReachable(&why)) {
        state.SkipWithError(qPrintable(QStringLiteral("no MIDI system: ") + why));
        return;
    }
    DeviceEmulator emulator(QStringLiteral("Velkora Bench"));
    DeviceEmulator::Identity identity;
    identity.bootloader = true;
    emulator.setIdentity(identity);
    EmulatorBootloader::Switches sw;
    sw.takesImage = false; // stays in the bootloader for the next round
    emulator.bootloader().setSwitches(sw);
    if (!emulator.plug(&why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    ZEM_Ports ports;
    if (!runUntil([&] { return ports.getInPortNumber(devicePort) >= 0 && ports.getOutPortNumber(devicePort) >= 0; },
                  5000)) {
        state.SkipWithError("the emulator's ports did not show");
        return;
    }
    MidiDeviceManager link;
    VelkoraFirmware::initResources();
    link.slotOpenFirmwareFile(VelkoraFirmware::imagePath(QByteArray("\x02\x00\x03", 3)));
    link.updatePortIn(ports.getInPortNumber(devicePort));
    link.updatePortOut(ports.getOutPortNumber(devicePort));

    QProgressBar bar;
    bar.resize(300, 16);
    bar.show();
    // The ticker lambda reads these by reference, and each round resets them. longestGap is the
    // largest time in ms between two ticks: with the 10 ms interval, a value of 250 means the GUI
    // thread ran no timer for about 240 ms longer than asked.
    int repaints = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        bar.setValue((bar.value() + 1) % 100);
        // repaint() paints at once, so each tick counts one real paint rather than a queued update
        // that could be merged with others.
        bar.repaint();
        ++repaints;
    });

    double totalGap = 0;
    double totalRepaints = 0;
    for (auto _ : state) {
        // Each round starts the send afresh. Success is told by the bootloader's image counter
        // rising above before.
        link.slotFirmwareUpdateReset();
        link.bootloaderMode = true;
        const int before = emulator.bootloader().images();
        repaints = 0;
        longestGap = 0;
        sinceTick.start();
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        link.slotRequestFirmwareUpdate();
        const bool arrived = runUntil([&] { return emulator.bootloader().images() > before; }, 30000);
        // Read before ticker.stop(), so the stop is not part of the manual iteration time.
        const double seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        if (!arrived || emulator.bootloader().lastImageLength() != link.fwImage.size()) {
            state.SkipWithError("the image did not arrive whole");
            break;
        }
        state.SetIterationTime(seconds);
        // The reported gap is the worst over all rounds, while repaints are summed here and
        // averaged per send below.
        totalGap = std::max(totalGap, double(longestGap));
        totalRepaints += repaints;
    }
    // Runs even after a break, when the last send may not have finished.
    link.slotFirmwareUpdateReset();
    state.SetBytesProcessed(int64_t(state.iterations()) * link.fwImage.size());
    state.counters["longest_gui_gap_ms"] = totalGap;
    state.counters["bar_repaints_per_send"] = state.iterations() ? totalRepaints / double(state.iterations()) : 0;
}
// Three manually timed rounds, each a whole send; with takesImage off, the emulator stays in its
// bootloader for the next one.
BENCHMARK(imageToBootloader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when the caller chose no platform, so the progress bar can be shown on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
