// What the plane status recorder costs per indication message (the F-16C's INS page), and
// what exporting its list costs.
#include "core/cockpit/IndicationParser.h"
#include "core/diag/PlaneStatusRecorder.h"
#include "core/diag/TableExport.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The path joins VANTREL_TESTDATA and the literal at compile time, so the macro has to expand to a
// string literal.
std::string InsPage() {
    std::ifstream in(VANTREL_TESTDATA "/indication/f16c_INS.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two versions of the page in turn: one value changes with every message.
void BM_RecorderUpdateInPlace(benchmark::State& state) {
    std::string a = InsPage();
    std::string b = a;
    // Both the old and the new text are 10 characters, so only one digit of the value changes. If
    // the text is missing, find returns npos and replace throws.
    b.replace(b.find("N 43o06.2'"), 10, "N 43o06.3'");
    const auto listA = vantrel::ParseIndicationText(a);
    const auto listB = vantrel::ParseIndicationText(b);
    // The parsed lists and raw texts are prepared once, so the loop times only ShowIndication.
    const std::string rawA = vantrel::WithLineEndsZeroed(a), rawB = vantrel::WithLineEndsZeroed(b);
    vantrel::PlaneStatusRecorder recorder;
    // Incremented before each call, so the messages get strictly increasing times starting at 2.
    std::uint32_t now = 1;
    bool flip = false;
    for (auto _ : state) {
        // Toggled first, so the first message uses page A and the pages alternate from then on.
        flip = !flip;
        auto outcome = recorder.ShowIndication(6, 6, flip ? *listA : *listB, flip ? rawA : rawB, ++now);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_RecorderUpdateInPlace);

void BM_ListAsCsv(benchmark::State& state) {
    const std::string page = InsPage();
    const auto list = vantrel::ParseIndicationText(page);
    vantrel::PlaneStatusRecorder recorder;
    // Records one message at time 1 so that Rows holds the page's rows; here the raw page is
    // passed unchanged.
    recorder.ShowIndication(6, 6, *list, page, 1);
    vantrel::TextTable table{{"No.", "Name", "Value", "Value (Hexa)", "Value Count", "Separator"}, {}};
    for (const auto& row : recorder.Rows())
        table.rows.push_back({row.number, row.name, row.value, row.hexValue, row.valueCount, row.separator});
    // Only the CSV conversion with a comma separator is timed; the table is filled once above.
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::TableAsCsv(table, ','));
}
BENCHMARK(BM_ListAsCsv);

} // namespace
