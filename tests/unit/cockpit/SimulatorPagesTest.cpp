// Pages as the simulator shows them today: captured DED dumps, the elements the fact sheets list
// beyond the page tables, and the A-10C CDU's test results.
#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationParser.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// The separator line that opens every element in the indication text these tests build and parse.
const std::string kSep(41, '-');

// The text the simulator sends for a captured dump: the captures were stored as the bytes of a
// Lua long string in a CRLF file, and Lua turns CRLF into LF and drops a line break right after
// the opening bracket. A pasted log line of '=' before the dump is not the simulator's.
std::string AsSent(std::string bytes) {
    // Drops each CR that is directly followed by LF; a lone CR, or one at the very end, is kept.
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
    // Next, one leading LF is removed, as Lua does after the opening bracket; only after that can
    // a pasted '=' line at the very start be seen and removed.
    if (out.starts_with("\n")) out.erase(0, 1);
    // The removal runs through the first LF; with no LF at all, find gives npos, npos + 1 wraps to
    // 0 and nothing is erased.
    if (out.starts_with("=")) out.erase(0, out.find('\n') + 1);
    return out;
}

// One captured page: the file, the five expected row texts, and optional inverse masks; an empty
// mask list skips the attribute check.
struct Capture {
    const char* file;
    std::vector<std::string> rows;
    std::vector<std::string> inverse; // 'i' marks an inverse cell
};

// Returns 24 characters for one row, 'i' where a cell's high byte equals kDedInverse and a space
// otherwise, so attribute mismatches show as a readable diff.
std::string Mask(const DedScreen& s, int row) {
    std::string m;
    for (int c = 0; c < 24; ++c) m += (s.at(row, c) >> 8) == kDedInverse ? 'i' : ' ';
    return m;
}

TEST(DedSimulatorPages, EveryCapturedPageRendersEveryValue) {
    const std::string blank(24, ' ');
    const Capture captures[] = {
        {"real/indication/fsmapper_f16_ded_1_CNI.txt",
         {" UHF  305.00  STPT a  1 ", blank, " VHF  127.00   15:06:25 ", blank, " M   4   1337      T  1X"},
         {}},
        {"real/indication/fsmapper_f16_ded_2_CNI.txt",
         {" UHF  305.00  STPT    1 ", blank, " VHF a127.00   15:06:46 ", blank, " M   4   1337      T  1X"},
         {}},
        {"real/indication/fsmapper_f16_ded_3_T-ILS.txt",
         {" TCN REC     ILS  ON    ", blank, "       *      *CMD STRG ", "CHAN   1    FRQ  108.10 ",
          "BAND X(0)   CRS    0o   "},
         {blank, blank, "       i      i         ", blank, blank}},
        {"real/indication/fsmapper_f16_ded_4_FIX.txt",
         {"      FIX *OFLY*        ", "    STPT  667 a         ", "   DELTA     386.06NM   ",
          "    SYS ACCUR HIGH      ", "    GPS ACCUR HIGH      "},
         {"          iiiiii        ", blank, blank, blank, blank}},
        {"real/indication/fsmapper_f16_ded_5_DEST-OA1.txt",
         {"  DEST OA1*  3*a        ", blank, "   RNG      0 FT        ", "   BRG    0.0o          ",
          "  ELEV       0FT     P3>"},
         {"          iiiii         ", blank, blank, blank, blank}},
    };
    for (const Capture& c : captures) {
        auto list = ParseIndicationText(AsSent(test::ReadFileBytes(test::TestDataPath(c.file))));
        ASSERT_TRUE(list) << c.file;
        DedScreen screen;
        // A false result from RenderDedPage ends the test before any row is compared.
        ASSERT_TRUE(RenderDedPage(*list, screen)) << c.file;
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(screen.RowText(r), c.rows[static_cast<std::size_t>(r)]) << c.file << " row " << r;
            if (!c.inverse.empty()) {
                EXPECT_EQ(Mask(screen, r), c.inverse[static_cast<std::size_t>(r)]) << c.file;
            }
        }
    }
}

// One element as the parser reads it: separator, name line, value line.
std::string Element(const std::string& name, const std::string& value) {
    return kSep + "\n" + name + "\n" + value + "\n";
}

// A parent named name + "_placeholder" with an empty value and a single child that holds the real
// name and value; the renderer must reach the value through this nesting.
std::string Wrapped(const std::string& name, const std::string& value) {
    return kSep + "\n" + name + "_placeholder\n\nchildren are {\n" + Element(name, value) + "}\n";
}

// Uses EXPECT rather than ASSERT so the helper can return a screen. On a parse or render failure
// the caller gets a blank or partly drawn screen, so its own row checks fail too.
DedScreen Render(const std::string& text) {
    DedScreen screen;
    auto list = ParseIndicationText(text);
    EXPECT_TRUE(list);
    if (list) {
        EXPECT_TRUE(RenderDedPage(*list, screen));
    }
    return screen;
}

TEST(DedSimulatorPages, MainPageWithItsDefaultTacanDistance) {
    // The page pilots see most: the air-to-air TACAN distance reads "-----" until it is known.
    std::string text = Wrapped("UHF Mode Rotary", "UHF") + Element("UHF Status", "SQL") +
                       Element("Selected UHF Frequency", "305.00") + Element("UHF IncDecSymbol", "a") +
                       Wrapped("VHF Label", "VHF") + Element("VHF Status", "GRD") +
                       Element("Selected VHF Frequency", "127.00") + kSep + "\nDED CNI IFF PH\n\nchildren are {\n" +
                       Element("IFF Modes Label", "M") + Element("IFF Modes Enabled", "34") +
                       Element("Active Mode 3 Code", "1337") + Element("IFF Switching", "X") + "}\n" +
                       Element("Steerpoint Use", "STPT") + Element("Selected Steerpoint", "  1") +
                       kSep + "\nDED CNI Wind PH\n\nchildren are {\n" + Element("Default Value Indication", "*") +
                       Element("Wind Magnetic Direction", "270o") + Element("Wind Speed", "12") + "}\n" +
                       Element("System Time", "10:15:07") + Element("Hack Time", " 2:30:15") + kSep +
                       "\nDED CNI A-A TACAN PH\n\nchildren are {\n" + Wrapped("TACAN A-A Distance", "-----") + "}\n";
    DedScreen s = Render(text);
    // The "a" from UHF IncDecSymbol takes column 5, just before the frequency.
    EXPECT_EQ(s.RowText(0), " UHF a305.00  STPT    1 ");
    EXPECT_EQ(s.RowText(1), " SQL       *    270o12  ");
    EXPECT_EQ(s.RowText(2), " VHF  127.00   10:15:07 ");
    EXPECT_EQ(s.RowText(3), " GRD            2:30:15 ");
    // The IFF modes "34" follow the "M" label directly, and the wrapped TACAN distance fills the
    // last five columns, 19 to 23.
    EXPECT_EQ(s.RowText(4), " M34     1337 X    -----");
}

TEST(DedSimulatorPages, ElementsBeyondThePageTables) {
    // Each case places one element's text at a row and a starting column and expects every
    // character of it there, with the given attribute.
    struct Case {
        const char* what;
        std::string text;
        int row, column;
        std::string shown;
        int attribute;
    };
    // The "_inv" suffix on the wrapped value's name is what turns the same "16" inverse in the
    // highlighted case.
    const Case cases[] = {
        {"INS ready", Element("INS_SelectedSteerpoint", "  1") + Element("INS_STPT_IncDecSymbol", "a") +
                          Element("INS_lbl", "INS") + Element("INS_AlignTime", "08.0") +
                          Element("INS_AlignSlash", "/") + Element("INS_AlignStatusCode", "10") +
                          Element("INS_Ready", "RDY"),
         0, 15, "RDY", kDedNormal},
        {"IFF mode 4 code", Element("IFF label", "IFF") + Element("M4 Code", "A"), 2, 12, "A", kDedNormal},
        {"IFF mode S code", Element("IFF label", "IFF") + Element("MS Code", "1"), 4, 20, "1", kDedNormal},
        {"IFF event", Element("IFF label", "IFF") + Element("Event Occured", "P/T"), 0, 18, "P/T", kDedInverse},
        {"laser time label", Element("LASR LABEL", "LASR") + Element("Laser ST Time LABEL", "LASER ST TIME      SEC"),
         4, 1, "LASER ST TIME      SEC", kDedNormal},
        {"laser time", Element("LASR LABEL", "LASR") + Wrapped("Laser ST Time VALUE", "16"), 4, 16, "16", kDedNormal},
        {"laser time highlighted", Element("LASR LABEL", "LASR") + Wrapped("Laser ST Time VALUE_inv", "16"), 4, 16,
         "16", kDedInverse},
        {"laser time asterisk", Element("LASR LABEL", "LASR") + Element("Laser ST Time Asteriscs_rhs", "*"), 4, 19,
         "*", kDedInverse},
    };
    for (const Case& c : cases) {
        DedScreen s = Render(c.text);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            // Characters are checked one cell at a time from the starting column: the low byte
            // holds the character and the high byte the attribute.
            std::uint16_t cell = s.at(c.row, c.column + static_cast<int>(i));
            EXPECT_EQ(cell & 0xFF, static_cast<unsigned char>(c.shown[i])) << c.what << " character " << i;
            EXPECT_EQ(cell >> 8, c.attribute) << c.what << " character " << i;
        }
    }
}

TEST(CduSimulatorPages, LruTestShowsEveryResult) {
    // Builds a CDU LRU test page. Each status element's value is NG when its name ends in '3' and
    // GO otherwise, so one call tests the failure codes and another the passing codes.
    auto lruTest = [](const std::string& cadc, const std::string& cdu, const std::string& dts) {
        std::string text = kSep + "\nLowerLeftCornerCDU\n\nchildren are {\n" + Element("PageNameLRUTEST", "LRUTEST") +
                           Element("CADC", "CADC") + Element(cadc, cadc.ends_with('3') ? "NG" : "GO") +
                           Element("CDU", "CDU") + Element(cdu, cdu.ends_with('3') ? "NG" : "GO") +
                           Element("DTS_LB", "DTS") + Element(dts, dts.ends_with('3') ? "NG" : "GO") + "}\n";
        CduScreen screen;
        auto list = ParseIndicationText(text);
        EXPECT_TRUE(list);
        if (list) {
            // RenderCduPage takes the list by pointer, hence &*list.
            EXPECT_TRUE(RenderCduPage(&*list, screen));
        }
        return screen;
    };
    // Reads the two characters starting at a cell, dropping their attributes.
    auto at = [](const CduScreen& s, int row, int column) {
        return std::string{static_cast<char>(s.at(row, column) & 0xFF), static_cast<char>(s.at(row, column + 1) & 0xFF)};
    };
    // With status code 3, each of the three results reads NG at its fixed position.
    CduScreen failed = lruTest("CADC_STATUS3", "CDU_STATUS3", "DTS_STATUS3");
    EXPECT_EQ(at(failed, 4, 6), "NG");
    EXPECT_EQ(at(failed, 6, 5), "NG");
    EXPECT_EQ(at(failed, 2, 21), "NG");
    // Status code 2 puts GO at the same three positions.
    CduScreen passed = lruTest("CADC_STATUS2", "CDU_STATUS2", "DTS_STATUS2");
    EXPECT_EQ(at(passed, 4, 6), "GO");
    EXPECT_EQ(at(passed, 6, 5), "GO");
    EXPECT_EQ(at(passed, 2, 21), "GO");
}

} // namespace
} // namespace vantrel
