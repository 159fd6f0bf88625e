// The curve-table window's cost per curve shown and per stroke drawn, through the real scene
// (software rendering, offscreen).
#include "tableinterface.h"

#include <QApplication>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

namespace {

TableInterface &window()
{
    static TableInterface *w = [] {
        auto *t = new TableInterface;
        t->slotEnable(true);
        t->form.TableMenu->setCurrentText(QStringLiteral("Custom 1"));
        return t;
    }();
    return *w;
}

// A user curve shown again after the device's tables arrived: 128 columns updated.
void BM_RefreshUserCurve(benchmark::State &state)
{
    TableInterface &w = window();
    for (auto _ : state)
        w.refreshView();
}
BENCHMARK(BM_RefreshUserCurve)->Unit(benchmark::kMicrosecond);

// A stroke across the whole curve: one press or move report per column.
void BM_DrawStroke(benchmark::State &state)
{
    TableInterface &w = window();
    for (auto _ : state)
        for (int x = 0; x < 128; ++x)
            w.slotMouseClicked(x, 127 - x);
}
BENCHMARK(BM_DrawStroke)->Unit(benchmark::kMicrosecond);

// A switch between a fixed and a user curve: colours and 128 columns.
void BM_MenuSwitch(benchmark::State &state)
{
    TableInterface &w = window();
    bool flip = false;
    for (auto _ : state) {
        w.form.TableMenu->setCurrentText(flip ? QStringLiteral("Custom 1") : QStringLiteral("Sine"));
        flip = !flip;
    }
}
BENCHMARK(BM_MenuSwitch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
