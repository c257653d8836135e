/*
 * Renders CDU pages from indication text through ParseIndicationText and RenderCduPage, then
 * compares the ten screen rows as bytes. One page comes from a captured dump and has its rows
 * written inline. The other is built with makeDump and compared with a recorded expectation file.
 * Rows come from screenRows, so a two-byte glyph shows as its two bytes and an empty cell as a
 * space.
 */
#include "CduFixtures.h"
#include "TestSupport.h"
#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/IndicationParser.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vantrel {
namespace {

using test::Element;
using test::screenRows;

// getline drops each line feed, and a final line feed adds no empty line, so the file yields
// exactly its rows.
std::vector<std::string> expectedLines(const std::string& file) {
    std::istringstream in(test::ReadFileBytes(test::TestDataPath(file)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The captured WAYPT page: five corner blocks, raw control bytes (0x12 rotary, 0x14 data entry)
// and two-byte glyphs, rendered as the display shows it.
TEST(CduCapture, WaypointPageRendersAsOnTheDisplay) {
    std::string dump = test::ReadFileBytes(test::TestDataPath("indication/a10c_WAYPT.txt"));
    auto list = ParseIndicationText(dump);
    ASSERT_TRUE(list);
    CduScreen screen;
    // RenderCduPage takes a pointer, so the parsed optional is dereferenced and its address
    // passed.
    ASSERT_TRUE(RenderCduPage(&*list, screen));
    // Each row is 24 cells, and a two-byte glyph fills one cell. Literals are split after a hex
    // escape such as \xD1\x8F because \x would otherwise swallow a following hex digit like '0'.
    const std::vector<std::string> expected = {
        " WAYPT       0    **/B1 ",
        "                        ",
        "\xD1\x8F"
        "0    SP     INIT POSIT\x14",
        "                    UNK ",
        "\x14"
        "EL:67    ******** DTOT\x14",
        "                        ",
        "\x14"
        "N41\xC2\xB0"
        "55.938          ?6\xC2\xA9",
        "            WND ***/*** ",
        "\x14"
        "E041\xC2\xB0"
        "52.564        L/L\x12",
        "[               ] P1/2  ",
    };
    EXPECT_EQ(screenRows(screen), expected);
}

// The SYS page 1 as the fact sheet describes it (synthetic: no raw capture of this page exists),
// compared with the display lines recorded from a running cockpit.
TEST(CduCapture, SystemPageMatchesTheRecordedDisplayLines) {
    // Entries on the left carry 0x1A before their text, and entries on the right carry 0x1B after
    // it.
    const std::string branchL = "\x1A";
    const std::string branchR = "\x1B";
    // There are five blocks: page name and number, the body, steerpoint status, NUM and the
    // scratchpad. ScratchString has no value, so only its name line is written.
    std::string dump = test::makeDump({
        {{"PageNameSYS", "SYS"}, {"PAGE", "P /2"}},
        {{"EGI", branchL + "EGI"},
         {"INS", branchL + "INS"},
         {"GPS", branchL + "GPS"},
         {"REINIT", branchL + "REINIT"},
         {"LASTE", "LASTE" + branchR},
         {"HARS", "HARS" + branchR},
         {"DTSAS", "DTSAS" + branchR},
         {"RESET", "RESET" + branchR},
         {"LRU_INS", "INS"},
         {"EGIStatus2", "V"},
         {"LRU_GPS", "GPS"},
         {"EGIStatus7", "V"},
         {"LRU_MSN", "MSN"},
         {"EGIStatus12", "V"},
         {"LRU_CADC", "CADC"},
         {"CADC_ST2", "V"},
         {"LRU_HARS", "HARS"},
         {"HARS_ST2", "V"},
         {"LRU_LASTE", "LASTE"},
         {"LASTE_ST2", "V"},
         {"LRU_CDU", "CDU"},
         {"CDU_ST1", "V"},
         {"LRU_MBC", "MBC V"},
         {"LRU_DTS", "DTS"},
         {"DTS_ST2", "V"},
         {"LRU_DTSAS", "DTSAS"},
         {"DTSAS_ST2", "V"},
         {"PAGE_NUM", "1"}},
        {{"CurrSteerPointNumber", "0"}, {"DTSAS_EGI_STATUS", "D5/B1"}},
        {{"NUM", " "}},
        {{"ScratchBorders", "[               ]"}, {"ScratchString", std::nullopt}, {"Cursor", "\xD1\x8E"}},
    });
    auto list = ParseIndicationText(dump);
    ASSERT_TRUE(list);
    CduScreen screen;
    ASSERT_TRUE(RenderCduPage(&*list, screen));
    EXPECT_EQ(screenRows(screen), expectedLines("indication/a10c_SYS1.expected.txt"));
}

} // namespace
} // namespace vantrel
