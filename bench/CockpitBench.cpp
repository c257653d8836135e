// Cost of turning one received indication text into what the relay sends.
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationFlatten.h"
#include "core/cockpit/IndicationParser.h"
#include "core/cockpit/PlaneIdentification.h"

#include <array>
#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Returns an empty string when the file is missing, which dedPage and the UFC benchmark turn into
// a skip.
std::string readTestData(const char* relative) {
    std::ifstream in(std::string(VANTREL_TESTDATA) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shared body of the three DED benchmarks, which differ only in the captured page they pass. Each
// iteration parses the text, identifies the plane and renders into one screen that is reused
// across iterations.
void dedPage(benchmark::State& state, const char* file) {
    const std::string text = readTestData(file);
    if (text.empty()) {
        state.SkipWithError("test data missing");
        return;
    }
    vantrel::DedScreen screen;
    for (auto _ : state) {
        auto list = vantrel::ParseIndicationText(text);
        int plane = vantrel::IdentifyPlane(*list, 6);
        bool rendered = vantrel::RenderDedPage(*list, screen);
        benchmark::DoNotOptimize(plane);
        // Each result goes through DoNotOptimize so that no step of the iteration can be dropped
        // as unused.
        benchmark::DoNotOptimize(rendered);
        benchmark::DoNotOptimize(screen.cells.data());
    }
}

void BM_DedParseIdentifyRender_Iff(benchmark::State& state) {
    dedPage(state, "indication/f16c_IFF_MAIN_STAT.txt");
}
void BM_DedParseIdentifyRender_Com2(benchmark::State& state) {
    dedPage(state, "indication/f16c_COM_2.txt");
}
void BM_DedParseIdentifyRender_Ins(benchmark::State& state) {
    dedPage(state, "indication/f16c_INS.txt");
}

// The same parse and identify steps for the UFC capture, followed by flattening into a message
// instead of rendering a DED page.
void BM_UfcParseIdentifyFlatten(benchmark::State& state) {
    const std::string text = readTestData("indication/reconstructed/fa18c_UFC.reconstructed.txt");
    if (text.empty()) {
        state.SkipWithError("test data missing");
        return;
    }
    // The header holds kIndicationHeaderSize zero bytes and is built once, so only the flattening
    // itself is timed.
    const std::array<std::uint8_t, vantrel::kIndicationHeaderSize> header{};
    for (auto _ : state) {
        auto list = vantrel::ParseIndicationText(text);
        int plane = vantrel::IdentifyPlane(*list, 6);
        auto message = vantrel::FlattenIndication(*list, header);
        benchmark::DoNotOptimize(plane);
        benchmark::DoNotOptimize(message.data());
    }
}

} // namespace

// The benchmarks are registered outside the anonymous namespace; they still name its functions,
// which are visible everywhere in this file.
BENCHMARK(BM_DedParseIdentifyRender_Iff);
BENCHMARK(BM_DedParseIdentifyRender_Com2);
BENCHMARK(BM_DedParseIdentifyRender_Ins);
BENCHMARK(BM_UfcParseIdentifyFlatten);
