// One widget edit to the last byte at the device: the real main window, offscreen, linked to the
// device emulator over the running JACK server. Each edit's time runs from the widget's change
// to the moment the emulator has the whole 601-byte preset message; the median and the 90th
// percentile are reported, with the number of messages each edit made (it must be 1).
//
// Needs a JACK server (JACK_DEFAULT_SERVER names it); the JACK period bounds the figures from
// below: one message waits for the next cycle.
#include "benchsupport.h"
#include "deviceemulator.h"
#include "emulator_presets.h"
#include "formresources.h"
#include "mainwindow.h"
#include "midiplatform.h"
#include "syncvelkoradialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Arrivals
{
    std::atomic<int> presetMessages{0};
    std::atomic<Clock::rep> lastAt{0};
};

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void widgetEditToDevice(benchmark::State &state)
{
    QString why;
    if (!MidiPlatform::systemReachable(&why)) {
        state.SkipWithError(qPrintable(QStringLiteral("needs a JACK server: ") + why));
        return;
    }
    DeviceEmulator emulator(QStringLiteral("Velkora Bench"));
    const auto presets = EmulatorPresets::install(&emulator);
    const auto arrivals = std::make_shared<Arrivals>();
    emulator.addResponder([arrivals](const QByteArray &bytes) {
        if (bytes.size() == EmulatorPresets::presetMessageSize) {
            arrivals->lastAt = Clock::now().time_since_epoch().count();
            ++arrivals->presetMessages;
        }
        return QList<QByteArray>();
    });
    if (!emulator.plug(&why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }

    MainWindow window;
    window.show();
    if (!waitFor([&] { return window.syncDialog->isVisible(); }, 15000)) {
        state.SkipWithError("the editor did not link the emulator");
        return;
    }
    window.slotSyncEditorToVk();
    window.syncDialog->done(1);
    waitFor([&] { return arrivals->presetMessages.load() == 1; }, 5000);
    arrivals->presetMessages = 0;

    auto *box = window.findChild<QSpinBox *>(QStringLiteral("Keyboard_Velocity_Max"));
    std::vector<double> latencies;
    int edits = 0;
    for (auto _ : state) {
        const int before = arrivals->presetMessages;
        box->setValue(box->value() == 100 ? 101 : 100);
        const Clock::time_point start = Clock::now();
        emit box->editingFinished();
        if (!waitFor([&] { return arrivals->presetMessages.load() > before; }, 5000)) {
            state.SkipWithError("an edit never reached the device");
            return;
        }
        const Clock::time_point at{Clock::duration(arrivals->lastAt.load())};
        const double seconds = std::chrono::duration<double>(at - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
        ++edits;
    }
    // Late duplicates would show here.
    waitFor([] { return false; }, 500);

    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    state.counters["messages_per_edit"] = double(arrivals->presetMessages.load()) / double(edits);
    state.counters["refused"] = presets->refused();
    emulator.unplug();
}

} // namespace

BENCHMARK(widgetEditToDevice)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    BenchSupport::isolateHome(dir);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qputenv("VELKORA_MIDI_API", "jack");
    QApplication app(argc, argv);
    BenchSupport::setUpApplication(dir);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
