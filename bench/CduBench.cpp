/*
 * Measures the CDU path for one captured indication text. BM_CduParseAndRender parses and renders
 * on every iteration and reports text bytes per second. BM_CduRenderOnly parses once before the
 * loop and times only rendering into a reused screen. Both skip when the capture cannot be read or
 * parsed.
 */
#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/IndicationParser.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened yields an empty string, because the stream iterators then read
// nothing; callers test for that.
std::string readTestData(const char* relative) {
    std::ifstream in(std::string(VANTREL_TESTDATA) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One CDU indication message as the link delivers it: parse the text, render the page.
void BM_CduParseAndRender(benchmark::State& state) {
    const std::string dump = readTestData("indication/a10c_WAYPT.txt");
    if (dump.empty()) {
        state.SkipWithError("capture not found");
        return;
    }
    vantrel::CduScreen screen;
    for (auto _ : state) {
        auto list = vantrel::ParseIndicationText(dump);
        // The page is rendered only when parsing gave a result, so a failed parse just records
        // false.
        bool ok = list && vantrel::RenderCduPage(&*list, screen);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(screen.cells.data());
    }
    // Counts every pass over the whole text; 1000 iterations of a 2000-byte capture report
    // 2,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dump.size()));
}
BENCHMARK(BM_CduParseAndRender);

void BM_CduRenderOnly(benchmark::State& state) {
    const std::string dump = readTestData("indication/a10c_WAYPT.txt");
    auto list = vantrel::ParseIndicationText(dump);
    if (!list) {
        state.SkipWithError("capture not parsed");
        return;
    }
    vantrel::CduScreen screen;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantrel::RenderCduPage(&*list, screen));
        benchmark::DoNotOptimize(screen.cells.data());
    }
}
BENCHMARK(BM_CduRenderOnly);

} // namespace
