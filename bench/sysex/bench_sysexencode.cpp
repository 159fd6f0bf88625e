// Time to build one preset message and one globals message.
#include "sysexencdecode.h"
#include "sysextables.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// A full preset as a library file holds it: every key, numbers as doubles, choices as texts,
// and the keys that have no place on the wire.
QVariantMap fullPreset()
{
    // Each key's value is picked by its index i in the preset key order. A key with a choice list
    // cycles through it: index 7 with a three-item list gets item 7 % 3 = 1. Checkboxes alternate
    // true and false by the parity of i. Every other key gets i % 100 as a double, so index 250
    // gives 50.0.
    QVariantMap preset;
    const QStringList &keys = SysExTables::presetKeyOrder();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        const QString tag = SysExTables::paramTypeMap().value(key).toString();
        if (const QStringList *list = SysExTables::itemListForKey(key))
            preset.insert(key, list->at(i % list->size()));
        else if (tag == "CV_Out_Source")
            preset.insert(key, "Track 1 + USB 3 + Exp.");
        else if (tag == "Checkbox")
            preset.insert(key, i % 2 == 0);
        else
            preset.insert(key, double(i % 100));
    }
    // These inserts come after the loop, so each one replaces any value the loop gave the same
    // key.
    preset.insert("Preset_Name", "Benchmark");
    preset.insert("Keyboard_Global_Pitch_Bend_Range", 2);
    // k runs from 0 to 24, giving 25 per-key entries.
    for (int k = 0; k < 25; ++k)
        preset.insert(QStringLiteral("Controller_Key_%1_Mode_Pressure_Note").arg(k), "Normal");
    return preset;
}

void presetMessage(benchmark::State &state)
{
    // The codec and the preset are made once, outside the timed loop, so only the encoding is
    // measured.
    SysExEncDecode codec;
    const QVariantMap preset = fullPreset();
    for (auto _ : state) {
        codec.slotSysExEncodePreset(preset, 99);
        // Reading the encoded buffer keeps the compiler from dropping the encode call as unused
        // work.
        benchmark::DoNotOptimize(codec.txBuffer.constData());
    }
    // The throughput counts the size of the last encoded message once for each iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * codec.txBuffer.size());
}
BENCHMARK(presetMessage)->Unit(benchmark::kMicrosecond);

void globalsMessage(benchmark::State &state)
{
    SysExEncDecode codec;
    QList<int> values;
    // Builds 289 values, each folded into 0–127 so it fits a 7-bit SysEx data byte. For example, i
    // = 200 gives 72.
    for (int i = 0; i < 289; ++i)
        values << (i % 128);
    for (auto _ : state) {
        codec.slotSysExEncodeGlobal("Encode Globals", values);
        benchmark::DoNotOptimize(codec.txBuffer.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * codec.txBuffer.size());
}
BENCHMARK(globalsMessage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // With no platform chosen, the offscreen one lets QApplication start without a display. A
    // value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The benchmark library reads its own flags from whatever arguments QApplication left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
