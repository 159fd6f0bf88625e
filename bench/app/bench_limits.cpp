// What runs after every edit and for every combo at start: the choice limits over the six
// keyboard rows, and the popup sizing of one combo, in a real main window offscreen.
#include "formresources.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

MainWindow *window = nullptr;

void BM_LimitSourceOutputMenus(benchmark::State &state)
{
    for (auto _ : state)
        window->slotLimitSourceOutputMenus();
}
BENCHMARK(BM_LimitSourceOutputMenus);

void BM_FixDropDownWidth(benchmark::State &state)
{
    QComboBox combo;
    combo.setObjectName(QStringLiteral("CV_Out_CV_1_MIDI_Input_Type"));
    for (int i = 0; i < state.range(0); ++i)
        combo.addItem(QStringLiteral("CC#%1").arg(i, 3, 10, QLatin1Char('0')));
    for (auto _ : state)
        window->slotFixDropDownWidth(&combo);
}
BENCHMARK(BM_FixDropDownWidth)->Arg(3)->Arg(132);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen, in a home of its own, with no MIDI system to find.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELKORA_MIDI_API", "jack");
    qputenv("JACK_DEFAULT_SERVER", "velkora-bench-no-midi");
    qputenv("JACK_NO_START_SERVER", "1");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QLatin1String("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QLatin1String("/config")));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QLatin1String("/config"));
    VelkoraForms::initResources();
    VelkoraForms::installFontSubstitutions();
    MainWindow main;
    window = &main;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
