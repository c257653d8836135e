// One mouse move on the export settings' monitor drawing: what the core does between two
// mouse events while the MFCD pair or a window edge is dragged, and one whole repaint of the
// Qt canvas for such a move.
#include "core/layout/LayoutCanvas.h"

#include <benchmark/benchmark.h>

namespace vantrel {
namespace {

std::vector<MonitorInfo> ThreeMonitors() {
    std::vector<MonitorInfo> out;
    const RectI rects[] = {{-1920, 0, 0, 1080}, {0, 0, 2560, 1440}, {2560, 0, 4480, 1080}};
    for (int i = 0; i < 3; ++i) {
        MonitorInfo m;
        m.index = i;
        m.monitorRect = m.workRect = rects[i];
        m.primary = i == 1 ? 1 : 0;
        out.push_back(m);
    }
    return out;
}

// The MFCD pair carried back and forth across two monitor borders.
void BM_DragMfcdAcrossMonitors(benchmark::State& state) {
    LayoutCanvas canvas(ThreeMonitors(), 640, 280);
    canvas.Rects().resolution = canvas.Frame().bounds;
    const RectI start = HitRect(canvas.Rects(), CanvasRegion::Mfcd);
    canvas.Press({start.left + 20, start.top + 30});
    int x = start.left + 20;
    int step = 7;
    for (auto _ : state) {
        x += step;
        if (x > 630 || x < 10) step = -step;
        benchmark::DoNotOptimize(canvas.MoveTo({x, start.top + 30}));
    }
}
BENCHMARK(BM_DragMfcdAcrossMonitors);

// The window's left edge swept over the desktop: snapping, pushing the MFCD pair, the viewport.
void BM_DragWindowEdge(benchmark::State& state) {
    LayoutCanvas canvas(ThreeMonitors(), 640, 280);
    const RectI handle = HitRect(canvas.Rects(), CanvasRegion::ResolutionLeft);
    canvas.Press({handle.left + 2, handle.top + 2});
    int x = handle.left;
    int step = 3;
    for (auto _ : state) {
        x += step;
        if (x > 620 || x < 0) step = -step;
        benchmark::DoNotOptimize(canvas.MoveTo({x, handle.top + 2}));
    }
}
BENCHMARK(BM_DragWindowEdge);

} // namespace
} // namespace vantrel
