// Start-up read (with completion) and one save of libraries of 10, 100 and 1,000 presets.
#include "presetjson.h"
#include "presetmanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace {

// Library files live in a folder of their own, never in the user's.
QTemporaryDir *scratch = nullptr;

double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
}

// A library file of count presets made from a factory preset, each with a
// name of its own and some keys left out for the read to complete. Built as
// text, so that the benchmark's own maps do not weigh on the peak memory.
QByteArray libraryFile(int count, bool complete = false)
{
    QFile file(QStringLiteral(":factorypresets/resources/factorypresets/Basic 2.0.velkorapreset"));
    file.open(QIODevice::ReadOnly);
    QJsonObject preset = QJsonDocument::fromJson(file.readAll()).object();
    for (int k = 0; k < 25 && !complete; ++k)
        preset.remove(QStringLiteral("Controller_Key_%1_Mode_Pressure_Note").arg(k));
    QByteArray library = "{\n";
    for (int i = 0; i < count; ++i) {
        preset.insert(QStringLiteral("Preset_Name"), QStringLiteral("Preset %1").arg(i));
        preset.insert(QStringLiteral("SEQ_tempo"), 60 + i % 180);
        library += "\"" + PresetManager::libraryKey(i).toLatin1() + "\": ";
        library += QJsonDocument(preset).toJson(QJsonDocument::Compact);
        library += i + 1 < count ? ",\n" : "\n";
    }
    library += "}\n";
    return library;
}

void putLibrary(const QByteArray &bytes)
{
    const QString path = PresetManager::libraryFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// What the editor does at start-up: read the file, complete every preset and,
// as completing changed them, write the library again.
void startupRead(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = libraryFile(count, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        putLibrary(bytes);
        state.ResumeTiming();
        auto presets = std::make_unique<PresetManager>();
        benchmark::DoNotOptimize(presets->jsonMasterMap.size());
        state.counters["RSS_after_MiB"] = residentMiB();
        // Freeing the library belongs to shut-down, not to start-up.
        state.PauseTiming();
        presets.reset();
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
}

// One save of the selected preset: the whole library is written again.
void saveSelected(benchmark::State &state)
{
    const int count = int(state.range(0));
    putLibrary(libraryFile(count));
    PresetManager presets;
    presets.selectedPresetIndex = count / 2;
    const QString key = PresetManager::libraryKey(presets.selectedPresetIndex);
    int tempo = 60;
    for (auto _ : state) {
        ParamMap preset = presets.jsonMasterMapEDITABLE.value(key).toMap();
        preset.insert(QStringLiteral("SEQ_tempo"), tempo++ % 200 + 5);
        presets.jsonMasterMapEDITABLE.insert(key, preset);
        presets.dirty = true;
        presets.slotSaveSelectedPreset();
    }
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
}

// The text of the whole library alone, without the file.
void libraryText(benchmark::State &state)
{
    const int count = int(state.range(0));
    putLibrary(libraryFile(count, true));
    PresetManager presets;
    for (auto _ : state)
        benchmark::DoNotOptimize(PresetJson::indented(presets.jsonMasterMap).size());
}

} // namespace

BENCHMARK(libraryText)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Second argument 1: the library is complete already and is not written again.
BENCHMARK(startupRead)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->ArgNames({"presets", "complete"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(saveSelected)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    scratch = &dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QLatin1String("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zembra Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Velkora Editor"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QLatin1String("/config"));
    initPresetResources();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
