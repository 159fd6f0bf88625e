// The main window: start-up to the first shown window (default and 1,000-preset libraries), a
// refresh of every widget from a preset, and one widget edit to its encoded preset message.
#include "benchsupport.h"
#include "formresources.h"
#include "mainwindow.h"
#include "presetmanager.h"
#include "sysexencdecode.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QVariantMap factoryPreset(const char *name)
{
    QFile file(QStringLiteral(":factorypresets/resources/factorypresets/%1.velkorapreset").arg(QLatin1String(name)));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

// A complete library of count presets, so that start-up reads it and writes nothing.
void putLibrary(int count)
{
    const QString path = PresetManager::libraryFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (count == 0)
        return;
    QJsonObject preset = QJsonObject::fromVariantMap(factoryPreset("Basic 2.0"));
    QByteArray library = "{\n";
    for (int i = 0; i < count; ++i) {
        preset.insert(QStringLiteral("Preset_Name"), QStringLiteral("Preset %1").arg(i));
        library += "\"" + PresetManager::libraryKey(i).toLatin1() + "\": ";
        library += QJsonDocument(preset).toJson(QJsonDocument::Compact);
        library += i + 1 < count ? ",\n" : "\n";
    }
    file.write(library + "}\n");
}

// As main does it: the window made, fixed and shown, until the platform has it on screen.
void startupToShownWindow(benchmark::State &state)
{
    putLibrary(int(state.range(0)));
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        window->setWindowTitle(QStringLiteral("Velkora Editor"));
        window->setFixedSize(window->size());
        window->show();
        while (!window->windowHandle() || !window->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void refreshAllWidgets(benchmark::State &state)
{
    putLibrary(0);
    MainWindow window;
    const QVariantMap presets[] = {factoryPreset("MPE and Sequencer"), factoryPreset("Drums and Clips 2.0")};
    int n = 0;
    for (auto _ : state)
        window.slotUpdateParametersUi(presets[n++ % 2]);
}

// A combo changed by the user: stored, marked in the list, encoded into one 601-byte message.
void widgetEditToMessage(benchmark::State &state)
{
    putLibrary(int(state.range(0)));
    MainWindow window;
    window.presetManager->syncFlag = true;
    int messages = 0;
    QObject::connect(window.sysExCodec, &SysExEncDecode::signalEncodedPreset,
                     [&messages](const QByteArray &bytes) { messages += bytes.size() == 601; });
    auto *curve = window.findChild<QComboBox *>(QStringLiteral("Keyboard_Velocity_Curve"));
    int index = 0;
    for (auto _ : state)
        curve->setCurrentIndex(++index % curve->count());
    if (messages != int(state.iterations()))
        state.SkipWithError("not one message per edit");
}

// The library list's part of an edit: the edited mark, the slot letters, the selection stored.
void libraryListEditMark(benchmark::State &state)
{
    putLibrary(int(state.range(0)));
    MainWindow window;
    for (auto _ : state)
        window.slotUpdateLibraryPresetsListUi(QVariantMap(), int(LibraryListAction::PresetEdited), 0);
}

} // namespace

BENCHMARK(libraryListEditMark)->Arg(1000)->ArgName("presets")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(startupToShownWindow)->Arg(0)->Arg(1000)->ArgName("presets")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(refreshAllWidgets)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(widgetEditToMessage)->Arg(0)->Arg(1000)->ArgName("presets")->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    BenchSupport::isolateHome(dir);
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    BenchSupport::setUpApplication(dir);
    VelkoraForms::installFontSubstitutions();
    initPresetResources();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
