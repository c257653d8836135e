// One repaint of the export settings' monitor canvas (offscreen), as every mouse move of a drag
// causes: the monitors, the window, the viewport picture, the MFCD pair and the knee board.
#include "core/layout/LayoutGeometry.h"
#include "ui/CMonitorDCS.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace vantrel {
namespace {

void BM_CanvasRepaint(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<MonitorInfo> monitors(2);
    monitors[0].monitorRect = {0, 0, 2560, 1440};
    monitors[0].primary = 1;
    monitors[1].monitorRect = {2560, 0, 4480, 1080};
    monitors[1].index = 1;
    CMonitorDCS canvas(monitors, QSize(660, 300), {"PRIMARY MONITOR", "MFCD %d", "Knee\nBoard"});
    canvas.Canvas().SetKneeboard(true);
    QPixmap target(canvas.size());
    for (auto _ : state) {
        canvas.render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vantrel
