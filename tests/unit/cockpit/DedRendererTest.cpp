/*
 * Tests the DED side. SelectDedPage picks a DedPage from an IndicationList. RenderDedPage clears
 * the screen, then places each element whose whole name matches a rule of the chosen page.
 * PlaceDedText writes one value at a row, column and attribute. Cells hold a character in the low
 * byte and the attribute in the high byte (0x0100 | ch for inverse); an untouched cell is 0, and
 * RowText shows it as a blank. The rule tables from ded::PageRules are checked for bounds and
 * attribute conventions. Captured dumps are parsed, rendered and compared with expected text and
 * inverse masks from test data.
 */
#include "core/cockpit/DedRenderer.h"

#include "TestSupport.h"
#include "core/cockpit/DedLayouts.h"
#include "core/cockpit/IndicationParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// A nullptr value means the element has no value at all, which is different from empty text.
struct El {
    const char* name;
    const char* value; // nullptr: no value
};

// Appends the elements in order and gives each a value only when one is given, so HasValue() stays
// false for nullptr.
IndicationList listOf(std::initializer_list<El> elements) {
    IndicationList list;
    for (const El& e : elements) {
        IndicationElement& added = list.Append(e.name);
        if (e.value != nullptr) added.value.emplace().text = e.value;
    }
    return list;
}

// Turns a page into its enum number as text, or "none", so a mismatch prints readable values and
// two nullopts compare equal.
std::string pageName(std::optional<DedPage> p) {
    return p ? std::to_string(static_cast<int>(*p)) : "none";
}

struct DispatchCase {
    const char* what;
    std::vector<El> elements;
    std::optional<DedPage> page;
};

// The cases follow the order in which SelectDedPage's tests are tried, so an earlier test wins. In
// case 3 the IFF label beats the INS label that comes later. The "any" filler shows that
// steerpoint-led pages are told apart by their third element. Any placeholder-label value with no
// page of its own, such as "MAN " with a trailing blank, gives Placeholder; only a valueless label
// gives none.
TEST(DedDispatch, TestsInTheirOrder) {
    const El any{"x", "1"};
    const DispatchCase cases[] = {
        {"1", {{"COM 1 Mode", "UHF"}}, DedPage::Com1},
        {"2", {{"COM 2 Mode", nullptr}}, DedPage::Com2},
        {"3", {{"IFF label", "IFF"}, any, {"INS_lbl", "INS"}}, DedPage::Iff}, // before the INS test
        {"4", {{"LIST Label", "LIST"}, any, {"MAGV lbl", "MAGV"}}, DedPage::List},
        {"5", {{"TODO remove lbl", "DEST DIR"}}, DedPage::Placeholder},
        {"6", {{"BINGO label", "BINGO"}}, DedPage::Bingo},
        {"7", {{"TODO remove lbl", "VIP COMMON"}}, DedPage::Placeholder},
        {"8", {{"INTG INTG label", "INTG"}}, DedPage::Intg},
        {"9", {{"INS_SelectedSteerpoint", "  1"}, any, {"NAV Status lbl", "NAV STATUS"}}, DedPage::Nav},
        {"10", {{"TODO remove lbl", "NAV COMMON"}}, DedPage::Nav},
        {"11", {{"MAN Label", "MAN"}}, DedPage::Man},
        {"12", {{"TODO remove lbl", "MAN"}}, DedPage::Man},
        {"13", {{"INS_SelectedSteerpoint", "  1"}, any, {"INS_lbl", "INS"}}, DedPage::Ins},
        {"14a", {{"TODO remove lbl", "DLNK"}}, DedPage::Dlnk},
        {"14b", {{"NET STATUS lbl", nullptr}}, DedPage::Dlnk},
        {"15", {{"LINK16 lbl", "LINK16"}}, DedPage::Link16},
        {"16", {{"LINK16 STN lbl", "LINK16  STN"}}, DedPage::Link16Stn},
        {"17", {{"CMDS_BINGO_label", "CMDS  BINGO"}}, DedPage::Cmds},
        {"18", {{"Master_mode_label", "MODE"}}, DedPage::MasterMode},
        {"19", {{"TODO remove lbl", "VRP"}}, DedPage::Placeholder},
        {"20", {{"MISC Label", "MISC"}}, DedPage::Misc},
        {"21", {{"TODO remove lbl", "CORR COMMON 1-5"}}, DedPage::Placeholder},
        {"22", {{"INS_SelectedSteerpoint", "  1"}, any, {"MAGV lbl", "MAGV"}}, DedPage::Magv},
        {"23", {{"TODO remove lbl", "OFP COMMON"}}, DedPage::Placeholder},
        {"24", {{"TODO remove lbl", "INSM"}}, DedPage::Placeholder},
        {"25", {{"LASR LABEL", "LASR"}}, DedPage::Lasr},
        {"26", {{"TODO remove lbl", "GPS INIT 1"}}, DedPage::Placeholder},
        {"27", {{"TODO remove lbl", "DRNG"}}, DedPage::Placeholder},
        {"28", {{"TODO remove lbl", "BULLSEYE"}}, DedPage::Placeholder},
        {"29", {{"TODO remove lbl", "HARM COMMON"}}, DedPage::Placeholder},
        {"30", {{"UHF Mode Rotary_placeholder", nullptr}}, DedPage::Uhf},
        {"31a", {{"TILS Scratchpad_placeholder", nullptr}}, DedPage::Tils},
        {"31b", {{"TILS Scratchpad_placeholder_inv", nullptr}}, DedPage::Tils},
        {"32", {{"ALOW label", "ALOW"}}, DedPage::Alow},
        {"33", {{"STEERPOINT LABEL", "STPT"}}, DedPage::Stpt},
        {"34", {{"TODO remove lbl", "CRUS COMMON"}}, DedPage::Placeholder},
        {"35", {{"TODO remove lbl", "TIME"}}, DedPage::Placeholder},
        {"36", {{"TODO remove lbl", "MARK"}}, DedPage::Placeholder},
        {"37", {{"TODO remove lbl", "FIX"}}, DedPage::Placeholder},
        {"38", {{"TODO remove lbl", "ACAL COMMON"}}, DedPage::Placeholder},
        // No match.
        {"placeholder label without a value", {{"TODO remove lbl", nullptr}}, std::nullopt},
        {"steerpoint without a third element",
         {{"INS_SelectedSteerpoint", "  1"}, {"INS_STPT_IncDecSymbol", "a"}},
         std::nullopt},
        {"MAN label with another value", {{"MAN Label", "MANUAL"}}, std::nullopt},
        {"names compare exactly", {{"COM 1 Mode ", "UHF"}}, std::nullopt},
        {"value compares exactly", {{"TODO remove lbl", "MAN "}}, DedPage::Placeholder},
        {"unknown page", {{"CMDS_Prog_label", "PROG"}}, std::nullopt},
        // Shapes of real cockpits, tried after the tests above.
        {"secure voice ahead of COM 1", {{"Secure Voice", "SEC"}, {"COM 1 Mode", "UHF"}}, DedPage::Com1},
        {"secure voice ahead of COM 2", {{"Secure Voice", "SEC"}, {"COM 2 Mode", "VHF"}}, DedPage::Com2},
        {"secure voice alone", {{"Secure Voice", "SEC"}}, std::nullopt},
        {"highlighted UHF label", {{"UHF Mode Rotary_placeholder_inv", nullptr}}, DedPage::Uhf},
        {"steerpoint ahead of the station list",
         {{"INS_SelectedSteerpoint", "  1"},
          {"INS_STPT_IncDecSymbol", "a"},
          {"LINK16 STN lbl", "LINK16  STN"}},
         DedPage::Link16Stn},
        {"placeholder page of another title", {{"TODO remove lbl", "CORR COMMON 6-9"}}, DedPage::Placeholder},
    };
    // Builds the list the same way as listOf, but from a vector, because each case stores its
    // elements.
    for (const DispatchCase& c : cases) {
        IndicationList list;
        for (const El& e : c.elements) {
            IndicationElement& added = list.Append(e.name);
            if (e.value != nullptr) added.value.emplace().text = e.value;
        }
        // Comparing the pageName strings makes a nullopt result show as "none" in the failure
        // message.
        EXPECT_EQ(pageName(SelectDedPage(list)), pageName(c.page)) << c.what;
    }
}

TEST(DedRender, NoListLeavesTheScreenUntouched) {
    DedScreen screen;
    screen.set(2, 2, 'Q');
    // With no list, RenderDedPage returns false and keeps the existing cell.
    EXPECT_FALSE(RenderDedPage(nullptr, screen));
    EXPECT_EQ(screen.at(2, 2), 'Q');
}

TEST(DedRender, UnknownPageClearsTheScreen) {
    DedScreen screen;
    screen.set(2, 2, 'Q');
    // A list that selects no page returns false and zeroes the screen, so the 'Q' cell becomes 0.
    EXPECT_FALSE(RenderDedPage(listOf({{"TODO remove lbl", nullptr}}), screen));
    EXPECT_EQ(screen.at(2, 2), 0);
}

// The placeholder title goes to row 1 and the second label to row 3, both from column 4, while row
// 0 stays blank. RowText shows empty cells as blanks, so at(1, 3) checks that column 3 is really
// unwritten.
TEST(DedRender, PlaceholderPage) {
    DedScreen screen;
    ASSERT_TRUE(RenderDedPage(
        listOf({{"TODO remove lbl", "MARK"}, {"TODO remove label", "UNDER DEVELOPMENT"}}), screen));
    EXPECT_EQ(screen.RowText(0), std::string(24, ' '));
    EXPECT_EQ(screen.RowText(1), "    MARK                ");
    EXPECT_EQ(screen.RowText(3), "    UNDER DEVELOPMENT   ");
    EXPECT_EQ(screen.at(1, 3), 0) << "cells before the text stay empty";
}

// The plain Scratchpad fills row 2, columns 14-17. Scratchpad_inv, placed later at the same start
// column, turns the first two cells inverse, and cells 16-17 keep the plain text.
TEST(DedRender, InverseFieldOverwritesPartOfTheNormalOne) {
    DedScreen screen;
    ASSERT_TRUE(RenderDedPage(
        listOf({{"COM 1 Mode", "UHF"}, {"Scratchpad", "1234"}, {"Scratchpad_inv", "56"}}), screen));
    EXPECT_EQ(screen.at(2, 14), 0x0100 | '5');
    EXPECT_EQ(screen.at(2, 15), 0x0100 | '6');
    EXPECT_EQ(screen.at(2, 16), '3');
    EXPECT_EQ(screen.at(2, 17), '4');
}

// A name must match a rule exactly: "List Item 1" and the numbered repeat "2.List Item 2 Name"
// write nothing. Item numbers get the inverse attribute, and their names follow as normal text.
// Item 0 sits at row 3, column 18.
TEST(DedRender, RulesMatchWholeNamesAndSkipTheRest) {
    DedScreen screen;
    ASSERT_TRUE(RenderDedPage(listOf({{"LIST Label", "LIST"},
                                      {"List Item 1 Number", "1"},
                                      {"List Item 1 Name", "DEST"},
                                      {"List Item 1", "X"},        // no rule
                                      {"2.List Item 2 Name", "Y"}, // numbered repeat: no rule
                                      {"List Item 0 Number", "0"},
                                      {"List Item 0 Name", "MODE"}}),
                              screen));
    EXPECT_EQ(screen.RowText(0), "          LIST          ");
    EXPECT_EQ(screen.RowText(1), "1DEST                   ");
    EXPECT_EQ(screen.RowText(3), "                  0MODE ");
    EXPECT_EQ(screen.at(1, 0), 0x0100 | '1') << "item numbers are inverse";
    EXPECT_EQ(screen.at(1, 1), 'D');
    EXPECT_EQ(screen.at(3, 18), 0x0100 | '0');
}

// The inverse rotary value has no rule of its own, so it is drawn at the plain rotary's position
// (row 0, column 1) with the inverse attribute. The frequency after it stays normal at column 6.
TEST(DedRender, UnlistedInverseFormTakesThePlaceOfItsNormalForm) {
    DedScreen screen;
    ASSERT_TRUE(RenderDedPage(listOf({{"UHF Mode Rotary_placeholder_inv", nullptr},
                                      {"UHF Mode Rotary_inv", "BTH"},
                                      {"Selected UHF Frequency", "305.00"}}),
                              screen));
    EXPECT_EQ(screen.RowText(0), " BTH  305.00            ");
    EXPECT_EQ(screen.at(0, 1), 0x0100 | 'B');
    EXPECT_EQ(screen.at(0, 6), '3');
}

// Secure Voice ahead of COM 2 still gives the COM 2 page. SEC is drawn at column 1, the mode at 8
// and the receiver status at 13.
TEST(DedRender, SecureVoiceAheadOfTheRadio) {
    DedScreen screen;
    ASSERT_TRUE(RenderDedPage(
        listOf({{"Secure Voice", "SEC"}, {"COM 2 Mode", "VHF"}, {"Receiver Power Status", "ON"}}), screen));
    EXPECT_EQ(screen.RowText(0), " SEC    VHF  ON         ");
}

// A case for PlaceDedText. HasValue false means the element is built with no value; value then is
// unused.
struct PlaceCase {
    const char* what;
    int row;
    int column;
    std::string value;
    bool HasValue;
    std::string expectedRow; // row `row` (or row 0 when out of range) after placing over an empty screen
};

// The screen has rows 0-4 and columns 0-23. A value is written only when it fits in full: ten
// characters from column 14 end at column 23, but an eleventh leaves the row untouched.
// Out-of-range coordinates write nothing.
TEST(DedPlace, FitAndBounds) {
    const PlaceCase cases[] = {
        {"fits up to the last column", 0, 14, "0123456789", true, "              0123456789"},
        {"one character too many is dropped whole", 0, 14, "0123456789A", true, std::string(24, ' ')},
        {"no value", 0, 0, "", false, std::string(24, ' ')},
        {"empty value writes nothing", 0, 0, "", true, std::string(24, ' ')},
        {"row below 0", -1, 0, "X", true, std::string(24, ' ')},
        {"row above 4", 5, 0, "X", true, std::string(24, ' ')},
        {"column below 0", 0, -1, "X", true, std::string(24, ' ')},
        {"column above 23", 0, 24, "X", true, std::string(24, ' ')},
        {"last cell", 4, 23, "X", true, std::string(23, ' ') + "X"},
    };
    for (const PlaceCase& c : cases) {
        DedScreen screen;
        IndicationElement e{"e", std::nullopt, 0};
        if (c.HasValue) e.value.emplace().text = c.value;
        PlaceDedText(c.row, c.column, e, screen, kDedNormal);
        // A case with an out-of-range row is checked on row 0. Every other row must stay blank in
        // all cases.
        int row = c.row >= 0 && c.row <= 4 ? c.row : 0;
        EXPECT_EQ(screen.RowText(row), c.expectedRow) << c.what;
        for (int r = 0; r < 5; ++r) {
            if (r != row) {
                EXPECT_EQ(screen.RowText(r), std::string(24, ' ')) << c.what << " row " << r;
            }
        }
    }
}

// "ABCDE" fills columns 0-4 as inverse cells. Placing three blanks from column 2 writes real space
// cells (0x0020) with the normal attribute over columns 2-4. Column 1 keeps its inverse 'B', and
// column 5, never written, stays 0.
TEST(DedPlace, SpacesAreWrittenAndOverwrite) {
    DedScreen screen;
    IndicationElement full{"a", std::nullopt, 0};
    full.value.emplace().text = "ABCDE";
    IndicationElement blanks{"b", std::nullopt, 0};
    blanks.value.emplace().text = "   ";
    PlaceDedText(0, 0, full, screen, kDedInverse);
    PlaceDedText(0, 2, blanks, screen, kDedNormal);
    EXPECT_EQ(screen.at(0, 1), 0x0100 | 'B');
    EXPECT_EQ(screen.at(0, 2), 0x0020);
    EXPECT_EQ(screen.at(0, 4), 0x0020);
    EXPECT_EQ(screen.at(0, 5), 0);
}

// The fit test counts the two-byte pair as one character, but every byte gets its own cell. From
// column 14, 'N' lands at 14 and the pair at 18-19. The eleventh byte would go to column 24, so it
// is cut and the row ends with '2'.
TEST(DedPlace, HighBytePairsCountAsOneCharacterButWriteBothBytes) {
    // "N 43\xC2\xB006.2'" : 10 characters in 11 bytes.
    IndicationElement e{"e", std::nullopt, 0};
    e.value.emplace().text = "N 43\xC2\xB0"
                             "06.2'";
    DedScreen fits;
    PlaceDedText(1, 14, e, fits, kDedNormal); // 10 characters from column 14 fit...
    EXPECT_EQ(fits.at(1, 14), 'N');
    EXPECT_EQ(fits.at(1, 18), 0xC2);
    EXPECT_EQ(fits.at(1, 19), 0xB0);
    EXPECT_EQ(fits.at(1, 23), '2') << "...but the 11 bytes need one cell more: the last one is cut";
    DedScreen dropped;
    // From column 15, ten characters would end at column 24, so the fit test rejects the whole
    // value.
    PlaceDedText(1, 15, e, dropped, kDedNormal); // 10 characters from column 15 do not fit
    EXPECT_EQ(dropped.RowText(1), std::string(24, ' '));
}

// Walks every page from Placeholder to Stpt. It checks that each rule lies inside the 5x24 grid.
// The attribute must be inverse for exactly three kinds of name: "_inv" names, asterisk fields
// ending "_lhs"/"_rhs" (both spellings as they appear in rule names), and list or misc item
// numbers. Every "_inv" rule must share the row and column of its plain rule when one exists.
TEST(DedLayouts, EveryRuleFollowsTheAttributeConventions) {
    for (int p = static_cast<int>(DedPage::Placeholder); p <= static_cast<int>(DedPage::Stpt); ++p) {
        auto rules = ded::PageRules(static_cast<DedPage>(p));
        ASSERT_FALSE(rules.empty()) << p;
        for (const ded::Rule& r : rules) {
            std::string_view n = r.name;
            EXPECT_TRUE(r.row >= 0 && r.row <= 4 && r.column >= 0 && r.column <= 23) << n;
            bool asterisk = (n.find("Asterisks") != n.npos || n.find("Asteriscs") != n.npos ||
                             n.find("_ast_") != n.npos) &&
                            (n.ends_with("_lhs") || n.ends_with("_rhs"));
            bool itemNumber =
                (n.starts_with("List Item") || n.starts_with("Misc Item")) && n.ends_with(" Number");
            bool inverse = n.ends_with("_inv") || asterisk || itemNumber;
            EXPECT_EQ(r.attribute, inverse ? kDedInverse : kDedNormal) << n;
            if (n.ends_with("_inv")) {
                std::string_view base = n.substr(0, n.size() - 4);
                for (const ded::Rule& b : rules) {
                    if (b.name == base) {
                        EXPECT_TRUE(b.row == r.row && b.column == r.column) << n;
                    }
                }
            }
        }
    }
}

// Compares a rendered screen with a captured display: characters, then inverse cells.
struct Difference {
    // A cell whose character may differ from the capture; expectScreen accepts the expected
    // character there.
    int row;
    int column;
};

// Splits on line feeds only, so a carriage return would stay in the line. A final line feed does
// not add an empty last line.
std::vector<std::string> readLines(const std::string& file) {
    std::string text = test::ReadFileBytes(test::TestDataPath(file));
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Each expected line is padded to 24 blanks. Known differences copy the expected character into
// the rendered row before comparing, so those cells always pass. In the mask, 'i' marks a cell
// that must be inverse and any other character marks one that must not. The mask must have at
// least five lines.
void expectScreen(const DedScreen& screen, const std::string& base, bool withMask,
                  const std::vector<Difference>& knownCharacterDifferences = {}) {
    std::vector<std::string> lines = readLines(base + ".expected.txt");
    ASSERT_GE(lines.size(), 5u) << base;
    std::vector<std::string> mask;
    if (withMask) {
        mask = readLines(base + ".expected.format.txt");
        ASSERT_GE(mask.size(), 5u) << base;
    }
    for (int r = 0; r < 5; ++r) {
        std::string expected = lines[static_cast<std::size_t>(r)];
        expected.resize(24, ' ');
        std::string got = screen.RowText(r);
        for (const Difference& d : knownCharacterDifferences)
            if (d.row == r)
                got[static_cast<std::size_t>(d.column)] = expected[static_cast<std::size_t>(d.column)];
        EXPECT_EQ(got, expected) << base << " row " << r;
        if (!withMask) continue;
        std::string m = mask[static_cast<std::size_t>(r)];
        m.resize(24, ' ');
        for (int c = 0; c < 24; ++c) {
            // Shifting right by 8 leaves the attribute byte, and comparing it with kDedInverse
            // decides the cell.
            bool inverse = (screen.at(r, c) >> 8) == kDedInverse;
            EXPECT_EQ(inverse, m[static_cast<std::size_t>(c)] == 'i')
                << base << " row " << r << " column " << c;
        }
    }
}

// If parsing fails, a failure is recorded and an empty screen is returned, so expectScreen still
// reports each mismatching row instead of dereferencing an empty list.
DedScreen renderDump(const std::string& file) {
    DedScreen screen;
    auto list = ParseIndicationText(test::ReadFileBytes(test::TestDataPath(file)));
    EXPECT_TRUE(list) << file;
    if (list) {
        EXPECT_TRUE(RenderDedPage(*list, screen)) << file;
    }
    return screen;
}

TEST(DedCapturedPages, Com2) {
    expectScreen(renderDump("indication/f16c_COM_2.txt"), "indication/f16c_COM_2", true);
}

TEST(DedCapturedPages, IffStatus) {
    expectScreen(renderDump("indication/f16c_IFF_MAIN_STAT.txt"), "indication/f16c_IFF_MAIN_STAT", true);
}

TEST(DedCapturedPages, Ins) {
    expectScreen(renderDump("indication/f16c_INS.txt"), "indication/f16c_INS", true);
}

// This capture comes with no mask file, so only the characters are compared, and the inverse cells
// are checked one by one below.
TEST(DedCapturedPages, Com1Reconstructed) {
    DedScreen screen = renderDump("indication/reconstructed/f16c_COM_1.reconstructed.txt");
    expectScreen(screen, "indication/reconstructed/f16c_COM_1.reconstructed", false);
    // No mask was captured for this page; the asterisks around the scratchpad are inverse by convention.
    EXPECT_EQ(screen.at(2, 13), 0x0100 | '*');
    EXPECT_EQ(screen.at(2, 20), 0x0100 | '*');
    EXPECT_EQ(screen.at(2, 14), '3');
}

TEST(DedCapturedPages, OlderIffCapture) {
    // Same page from an older version: the scratchpad is a single normal space.
    DedScreen screen = renderDump("indication/f16c_IFF_MAIN_STAT_dcs2.7.0.46250_pdf.txt");
    EXPECT_EQ(screen.RowText(0), " IFF  ON    STAT        ");
    // A blank value must be written as a normal space cell (0x0020), not left as an empty 0 cell.
    EXPECT_EQ(screen.at(1, 18), 0x0020);
    EXPECT_EQ(screen.at(1, 17), 0x0100 | '*');
}

} // namespace
} // namespace vantrel
