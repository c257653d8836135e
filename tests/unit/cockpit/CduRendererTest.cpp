/*
 * Checks RenderCduPage, which draws an IndicationList onto a CduScreen. The list's first element
 * must be the CDU corner marker and its second a page-name element. The helpers build such lists
 * through makeList and prefill every cell with '#' so that cells the renderer never wrote stay
 * visible. They then read rows back with rowBytes. The cases fix which lists count as a page and
 * how PAGE_NUM or an earlier element in the list picks a layout. They also fix how values are
 * aligned and clipped, and that rendering waits for the mutex returned by PageRenderLock.
 */
#include "core/cockpit/CduRenderer.h"

#include "CduFixtures.h"
#include "core/cockpit/PageRenderLock.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace vantrel {
namespace {

using test::Element;
using test::makeList;
using test::rowBytes;

// An all-blank row. Every row expectation below is 24 cells wide, so this is how an empty rendered
// row reads back.
const std::string kBlank(24, ' ');

// Keeps the return value and the screen together, so a case can check both the verdict and the
// cells.
struct Rendered {
    bool ok;
    CduScreen screen;
};

// The '#' prefill is what makes the blank-row and isClear checks meaningful: a cell the renderer
// skipped would still read '#'.
Rendered render(const std::vector<Element>& elements) {
    Rendered r{false, {}};
    r.screen.cells.fill('#');
    IndicationList list = makeList(elements);
    r.ok = RenderCduPage(&list, r.screen);
    return r;
}

// Builds the smallest list that can be a page: the corner marker, then the page name, both without
// a value, followed by the case's own elements in order.
std::vector<Element> page(const std::string& name, std::vector<Element> rest) {
    std::vector<Element> all{{"LowerLeftCornerCDU", std::nullopt}, {name, std::nullopt}};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Zero in every cell is what a rejected list must leave. It differs from both the '#' prefill and
// from rendered blanks.
bool isClear(const CduScreen& s) {
    for (auto c : s.cells)
        if (c != 0) return false;
    return true;
}

// A null list returns false and leaves the '#' cells in place. A non-null list that is not a page
// is cleared instead (next test).
TEST(CduRenderer, WithoutAListTheScreenIsLeftAlone) {
    CduScreen screen;
    screen.cells.fill('#');
    EXPECT_FALSE(RenderCduPage(nullptr, screen));
    EXPECT_EQ(screen.at(5, 5), '#');
}

// Every list here fails to form a page, so each one must return false and zero every cell. Page
// names match case-sensitively. The WIND and WNDEDIT pages need a numeric PAGE_NUM of 1 or 2.
TEST(CduRenderer, ListsThatAreNotACduPageYieldFalseAndAClearedScreen) {
    const std::vector<std::pair<const char*, std::vector<Element>>> cases = {
        {"first element is not the corner", {{"LowerLeftCorner", std::nullopt}, {"PageNameSYS", "SYS"}}},
        {"corner only", {{"LowerLeftCornerCDU", std::nullopt}}},
        {"unknown page", page("PageNameNOPE", {{"EGI", "EGI"}})},
        {"page names are case-sensitive", page("PageNamesys", {{"EGI", "EGI"}})},
        {"WIND without PAGE_NUM", page("PageNameWIND", {{"WINDALT", "5000"}})},
        {"WIND with PAGE_NUM 3", page("PageNameWIND", {{"PAGE_NUM", "3"}, {"WINDALT", "5000"}})},
        {"WIND with a PAGE_NUM that is no number", page("PageNameWIND", {{"PAGE_NUM", "x1"}})},
        {"WNDEDIT with PAGE_NUM 0", page("PageNameWNDEDIT", {{"PAGE_NUM", "0"}})},
    };
    // SCOPED_TRACE tags each failure with the case description, because all the cases share one
    // test body.
    for (const auto& [what, elements] : cases) {
        SCOPED_TRACE(what);
        Rendered r = render(elements);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(isClear(r.screen));
    }
}

// On the WIND page, PAGE_NUM 1 puts the first altitude on row 4 and PAGE_NUM 2 puts it on row 2.
// The number may have leading white space and a sign, and it ends at the first non-digit, so "2/2"
// reads as 2. A valueless or out-of-range PAGE_NUM is passed over and a later one decides.
TEST(CduRenderer, PageNumChoosesTheWindLayout) {
    struct Case {
        const char* what;
        std::vector<Element> pageNums;
        int entryRow; // where the first entry's altitude lands
    };
    const Case cases[] = {
        {"1", {{"PAGE_NUM", "1"}}, 4},
        {"2", {{"PAGE_NUM", "2"}}, 2},
        {"white space and sign", {{"PAGE_NUM", " \t+2"}}, 2},
        {"a PAGE_NUM without value is skipped", {{"PAGE_NUM", std::nullopt}, {"PAGE_NUM", "2"}}, 2},
        {"a PAGE_NUM other than 1 or 2 is skipped", {{"PAGE_NUM", "7"}, {"PAGE_NUM", "1"}}, 4},
        {"digits end the number", {{"PAGE_NUM", "2/2"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> rest = c.pageNums;
        rest.push_back({"WINDALT", "5000"});
        Rendered r = render(page("PageNameWIND", rest));
        ASSERT_TRUE(r.ok);
        // On both WIND layouts the altitude starts at column 2, so only the row tells the layouts
        // apart.
        EXPECT_EQ(rowBytes(r.screen, c.entryRow).substr(2, 4), "5000");
    }
    // The same name belongs to different rows on the two edit layouts too.
    Rendered edit = render(page("PageNameWNDEDIT", {{"PAGE_NUM", "2"}, {"WINDALT", "5000"}}));
    ASSERT_TRUE(edit.ok);
    // On the edit layout chosen by PAGE_NUM 2, WINDALT moves to row 2, column 11.
    EXPECT_EQ(rowBytes(edit.screen, 2).substr(11, 4), "5000");
}

// The parser names the repeated temperature "2.WINDTemp". On layout 1 it goes to row 4 at column
// 12, the first entry's row, while the plain WINDTemp ends row 1 from column 21. The trailing
// blank in "-4 " shows that nothing else was written next to it.
TEST(CduRenderer, SecondWindTemperatureBelongsToTheFirstEntry) {
    Rendered r = render(page("PageNameWIND", {{"WINDTemp", "+15"}, {"2.WINDTemp", "-4"}, {"PAGE_NUM", "1"}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rowBytes(r.screen, 1).substr(21), "+15");
    EXPECT_EQ(rowBytes(r.screen, 4).substr(12, 3), "-4 ");
}

// The cursor is drawn right after the scratch text only when ScratchString precedes it. When
// Cursor comes first it is not drawn at all. A valueless ScratchString puts the cursor at column
// 1. The two cursor bytes take one cell: 5 + 1 + 18 = 24 cells.
TEST(CduRenderer, ScratchpadCursorFollowsTheScratchTextOnlyWhenItComesFirst) {
    Rendered after = render(page("PageNameSYS", {{"ScratchString", "ABCD"}, {"Cursor", "\xD1\x8E"}}));
    EXPECT_EQ(rowBytes(after.screen, 9), " ABCD\xD1\x8E" + std::string(18, ' '));
    Rendered before = render(page("PageNameSYS", {{"Cursor", "\xD1\x8E"}, {"ScratchString", "ABCD"}}));
    EXPECT_EQ(rowBytes(before.screen, 9), " ABCD" + std::string(19, ' '));
    Rendered empty = render(page("PageNameSYS", {{"ScratchString", std::nullopt}, {"Cursor", "_"}}));
    EXPECT_EQ(rowBytes(empty.screen, 9), " _" + std::string(22, ' '));
}

// Annunciations are written left to right on row 1 from column 1 in list order, not by their
// numbers. Each one is followed by one blank, so " EGI" ends at column 3, "MRK" takes columns 5-7,
// and X lands at column 10.
TEST(CduRenderer, AnnunciationsLineUpOneBlankApartInListOrder) {
    Rendered r = render(
        page("PageNameSYS", {{"ANN4", "EGI"}, {"ANN26", "MRK"}, {"ANN9", std::nullopt}, {"ANN1", "X"}}));
    // A value-less annunciation still takes its separating blank.
    EXPECT_EQ(rowBytes(r.screen, 1), " EGI MRK  X" + std::string(13, ' '));
}

// The STARTUPBIT page shows the shared header and scratchpad. Row 0 has the asterisk at column 0,
// the plan letters at 9, the steerpoint number at 13 and the EGI status right-aligned. NUM goes to
// row 1, column 0. ScratchBorders draws brackets at columns 0 and 16 of row 9. PAGE_NUM fills the
// blank in "P /2", which then starts at column 18.
TEST(CduRenderer, SharedHeaderAndScratchpadRules) {
    Rendered r = render(page("PageNameSTARTUPBIT", {{"Asterisk", "*"},
                                                    {"CurrFlightPlanLetter1", "TST"},
                                                    {"CurrSteerPointNumber", "12"},
                                                    {"DTSAS_EGI_STATUS", "\xC2\xB0/B1"},
                                                    {"ScratchBorders", std::nullopt},
                                                    {"PAGE", "P /2"},
                                                    {"PAGE_NUM", "1"},
                                                    {"NUM", "3"}}));
    ASSERT_TRUE(r.ok);
    // DTSAS_EGI_STATUS is right-aligned by bytes, so a two-byte character ends it one cell early.
    EXPECT_EQ(rowBytes(r.screen, 0), "*        TST 12   \xC2\xB0/B1  ");
    EXPECT_EQ(rowBytes(r.screen, 1), "3" + std::string(23, ' '));
    EXPECT_EQ(rowBytes(r.screen, 9), "[               ] P1/2  ");

    Rendered title =
        render({{"LowerLeftCornerCDU", std::nullopt}, {"PageNameSTARTUPBIT", "CDU STARTUP BIT TEST"}});
    // A page-name element with a value is centred on row 0: the 20-character title leaves two
    // blanks on each side.
    EXPECT_EQ(rowBytes(title.screen, 0), "  CDU STARTUP BIT TEST  ");
}

// These elements must all be ignored: a numbered repeat of the corner marker, an empty name, and
// an unknown name. The EGI value is copied byte for byte to row 2 from column 0, and every other
// row stays blank.
TEST(CduRenderer, UnknownEmptyAndRepeatedCornerNamesAreSkipped) {
    Rendered r = render(page("PageNameSYS", {{"2.LowerLeftCornerCDU", "CORNER"},
                                             {"", "EMPTY"},
                                             {"NoSuchElement", "X"},
                                             {"EGI", "\x1A"
                                                     "EGI"}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rowBytes(r.screen, 2), "\x1A"
                                     "EGI" +
                                         std::string(20, ' '));
    for (int row : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(rowBytes(r.screen, row), kBlank) << row;
}

// On the WAYPT page, a WPT or SCALE element switches every later element to a second layout, even
// when it has no value. A WAYPTNumber1 seen before the switch lands at row 2, column 1; after the
// switch it lands at row 1, column 5.
TEST(CduRenderer, WaypointPageSwitchesLayoutAtWptOrScale) {
    struct Case {
        const char* what;
        std::vector<Element> elements;
        int row;
        int column;
    };
    const Case cases[] = {
        {"number before WPT", {{"WAYPTNumber1", "7"}, {"WPT", "WPT:"}}, 2, 1},
        {"number after WPT", {{"WPT", "WPT:"}, {"WAYPTNumber1", "7"}}, 1, 5},
        {"number after SCALE",
         {{"SCALE", "\x12"
                    "SCALE:"},
          {"WAYPTNumber1", "7"}},
         1,
         5},
        {"a value-less WPT still switches", {{"WPT", std::nullopt}, {"WAYPTNumber1", "7"}}, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rendered r = render(page("PageNameWAYPT", c.elements));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.screen.at(c.row, c.column), '7');
    }
    // After the switch, WAYPTIdent1 starts at row 1, column 11. The DTOT label fills row 8 from
    // column 0, and the time follows after one blank at column 7.
    Rendered mode2 = render(page("PageNameWAYPT", {{"WPT", "WPT:"},
                                                   {"WAYPTIdent1", "INIT POSIT"},
                                                   {"DTOT", "\x14"
                                                            "DTOT:"},
                                                   {"WAYPT_DTOT", "12:00:00"}}));
    EXPECT_EQ(rowBytes(mode2.screen, 1), " WPT:      INIT POSIT   ");
    EXPECT_EQ(rowBytes(mode2.screen, 8), "\x14"
                                         "DTOT: 12:00:00         ");
}

// Where EGIStatus2 lands depends only on the element just before it. After STATUS_LINE2 it goes to
// row 2, column 5. After MSN it goes to row 4, column 19. After STATUS_LINE1 it is not drawn at
// all.
TEST(CduRenderer, EgiStatusIsPlacedByTheElementBeforeIt) {
    struct Case {
        const char* previous;
        int row; // -1: not shown
        int column;
    };
    const Case cases[] = {{"STATUS_LINE2", 2, 5}, {"MSN", 4, 19}, {"STATUS_LINE1", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        Rendered r = render(page("PageNameEGI", {{c.previous, std::nullopt}, {"EGIStatus2", "Q"}}));
        ASSERT_TRUE(r.ok);
        // Counting every 'Q' cell also fails a case that writes the value twice, which a
        // single-cell check would miss.
        int found = 0;
        for (int row = 0; row < CduScreen::kRows; ++row)
            for (int col = 0; col < CduScreen::kColumns; ++col)
                if (r.screen.at(row, col) == 'Q') {
                    ++found;
                    EXPECT_EQ(row, c.row);
                    EXPECT_EQ(col, c.column);
                }
        EXPECT_EQ(found, c.row < 0 ? 0 : 1);
    }
}

// The in-flight align text is appended right after the position-source text: " AUTO(GPS)" fills
// columns 0-9, so "-INFLT" starts at 10. The ground text does not show on row 3. With a valueless
// POS_SOURCE the in-flight text starts at column 1.
TEST(CduRenderer, AlignModeFollowsThePositionSourceText) {
    Rendered r = render(
        page("PageNameALIGN",
             {{"POS_Source_GPS", "AUTO(GPS)"}, {"AlignMode_InFlt", "-INFLT"}, {"AlignMode_Ground", "-GND"}}));
    EXPECT_EQ(rowBytes(r.screen, 3), " AUTO(GPS)-INFLT        ");
    Rendered alone =
        render(page("PageNameALIGN", {{"POS_SOURCE", std::nullopt}, {"AlignMode_InFlt", "-INFLT"}}));
    EXPECT_EQ(rowBytes(alone.screen, 3), " -INFLT" + std::string(17, ' '));
}

// On both GPS BIT pages the block numbers write into row 8 from column 12. The expected "13"
// traces as follows. BLOCK_NUM1 writes "12". BLOCK_NUM8's leading blank leaves the 1, and its 3
// replaces the 2. BLOCK_NUM9, BLOCK_NUM0 and the plain BLOCK_NUM change nothing.
TEST(CduRenderer, GpsBitBlockNumbersShareOneCell) {
    for (const char* pageName : {"PageNameGPSBIT4", "PageNameGPSBIT5"}) {
        SCOPED_TRACE(pageName);
        Rendered r = render(page(pageName, {{"BLOCK_NUM1", "12"},
                                            {"BLOCK_NUM8", " 3"},
                                            {"BLOCK_NUM9", "9"},
                                            {"BLOCK_NUM0", "0"},
                                            {"BLOCK_NUM", "5"}}));
        EXPECT_EQ(rowBytes(r.screen, 8), std::string(12, ' ') + "13" + std::string(10, ' '));
        // A two-digit suffix still places its digit at column 12.
        Rendered longer = render(page(pageName, {{"BLOCK_NUM42", "4"}}));
        EXPECT_EQ(longer.screen.at(8, 12), '4');
    }
}

// On the CADC page the first full stop of a value lands in column 11: "12345.6" starts at 6, ".5"
// at 11, and "0.45" and "1.2.3" at 10. A value without a full stop starts at column 11. A value
// with twelve digits before the stop would start at column -1, so nothing is drawn.
TEST(CduRenderer, AirDataValuesLineUpOnTheirFullStops) {
    Rendered r = render(page("PageNameCADC", {{"P_ALT_VAL", "12345.6"},
                                              {"B_ALT_VAL", "250"},
                                              {"TAS_VAL", ".5"},
                                              {"MACH_VAL", "0.45"},
                                              {"IAS_VAL", "1.2.3"},
                                              {"TEMP_VAL", "123456789012.5"}}));
    EXPECT_EQ(rowBytes(r.screen, 3).substr(6, 7), "12345.6");
    EXPECT_EQ(rowBytes(r.screen, 4).substr(11, 3), "250");
    EXPECT_EQ(rowBytes(r.screen, 5).substr(11, 2), ".5");
    EXPECT_EQ(rowBytes(r.screen, 6).substr(10, 4), "0.45");
    EXPECT_EQ(rowBytes(r.screen, 7).substr(10, 5), "1.2.3");
    EXPECT_EQ(rowBytes(r.screen, 8), kBlank); // would start left of column 0
}

// The test thread holds PageRenderLock, so the async render must still be pending after 100 ms.
// Unlocking lets it finish. get() runs only after unlock(), otherwise it would wait for ever.
TEST(CduRenderer, RendersUnderTheSharedPageLock) {
    IndicationList list = makeList(page("PageNameSYS", {{"EGI", "EGI"}}));
    std::unique_lock held(PageRenderLock());
    auto done = std::async(std::launch::async, [&] {
        CduScreen screen;
        return RenderCduPage(&list, screen);
    });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    held.unlock();
    EXPECT_TRUE(done.get());
}

} // namespace
} // namespace vantrel
