#include "CduFixtures.h"
#include "TestSupport.h"
#include "core/cockpit/CduRenderer.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

// Every layout is checked against the fact sheet that records, for each element of each page,
// where the real display shows it (1-based column and line, left- or right-aligned). Each
// page-specific name of a layout is rendered alone, once with a one-character and once with a
// three-character value, and must land where the fact sheet says.

namespace vantrel {
namespace {

using test::Element;
using test::makeList;

struct FactPosition {
    int row;
    int column;
    bool right; // right-aligned: the column of the last character
};

using FactFile = std::map<std::string, FactPosition, std::less<>>;

std::map<std::string, FactFile> readFacts() {
    std::istringstream in(test::ReadFileBytes(test::TestDataPath("cdu_layout_facts.md")));
    std::map<std::string, FactFile> files;
    FactFile* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("### `")) {
            std::string path = line.substr(5, line.find('`', 5) - 5);
            std::string file = path.substr(path.rfind('/') + 1);
            file = file.substr(0, file.size() - 4); // .lua
            if (file.starts_with("CDU_PAGE_")) file = file.substr(9);
            current = &files[file];
            continue;
        }
        if (!current || !line.starts_with("| ")) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() < 5 || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0])))
            continue;
        if (cells[2].empty() || cells[3].empty()) continue;
        std::string name = cells[1].substr(1, cells[1].size() - 2);
        current->try_emplace(
            name, FactPosition{std::stoi(cells[3]) - 1, std::stoi(cells[2]) - 1, cells[4] == "RGHT"});
    }
    return files;
}

// The page scripts whose elements a layout shows, in list order.
std::vector<std::string> factFilesFor(const CduLayout& layout) {
    std::string page = layout.pageName;
    if (page == "PageNameSTARTUPBIT") return {"STARTUP_BIT"};
    if (page == "PageNameWAYPT") return {"WAYPT", "WAYPT1", "WAYPT2"};
    if (page == "PageNameSYS") return {"SYS", "SYS1", "SYS2"};
    if (page == "PageNameEGI") return {"EGI1", "EGI2", "EGI3", "EGI4"};
    if (page == "pName") return {"GPSSTAT2"};
    std::string base = page.substr(8);
    if (layout.pageNum != 0) return {base, base + std::to_string(layout.pageNum)};
    return {base};
}

// Where the layouts knowingly differ from the fact sheet, with the position they use instead.
struct Exception {
    const char* page;
    int pageNum;
    const char* name;
    FactPosition position;
};
const Exception kExceptions[] = {
    // The WIND layouts: the rotary mark and the first bracket start in their column.
    {"PageNameWIND", 1, "WINDMODE", {2, 23, false}},
    {"PageNameWIND", 2, "WINDMODE", {2, 23, false}},
    {"PageNameWIND", 1, "BRACKETS_ITEM1", {2, 0, false}},
    // WAYPT: marks that start in column 23, the DTOT value left-aligned after its label.
    {"PageNameWAYPT", 0, "BRACKETS_WPT_NAME", {2, 23, false}},
    {"PageNameWAYPT", 0, "TGTSYM_NEW_WPT", {6, 23, false}},
    {"PageNameWAYPT", 0, "FLDINFO_BR", {2, 23, false}},
    {"PageNameWAYPT", 0, "VANGLEEntry", {8, 23, false}},
    {"PageNameWAYPT", 0, "WAYPT_DTOT", {4, 10, false}},
    {"PageNameWAYPT", 0, "WAYPT_DTOT1", {4, 10, false}},
    {"PageNameWAYPT", 0, "WAYPT_DTTG1", {6, 7, false}},
    // Names that share one rule with a name placed differently on the display.
    {"PageNameSTRINFO", 0, "STRSpeedMode3", {8, 22, true}},
    {"PageNamePOSINFO", 0, "MV1", {4, 15, false}},
    {"PageNamePOSINFO", 0, "MV3", {4, 15, false}},
    {"PageNamePOSINFO", 0, "MV5", {4, 15, false}},
    {"PageNamePOSINFO", 0, "Overload", {6, 21, true}},
    {"PageNameOPTIONS", 0, "OPTIONS_CF", {4, 8, true}},
    {"PageNameWNDEDIT", 2, "WINDTemp", {2, 22, true}},
    {"PageNameWNDEDIT", 2, "2.WINDTemp", {2, 22, true}},
};

const FactPosition* exceptionFor(const CduLayout& layout, std::string_view name) {
    for (const Exception& e : kExceptions) {
        if (layout.pageName == std::string_view(e.page) && layout.pageNum == e.pageNum && name == e.name)
            return &e.position;
    }
    return nullptr;
}

// Cells holding `mark` after rendering the page with just this element (plus "PAGE_NUM").
std::vector<std::pair<int, int>> landing(const CduLayout& layout, const std::string& name,
                                         const std::string& value) {
    std::vector<Element> elements{{"LowerLeftCornerCDU", std::nullopt}, {layout.pageName, std::nullopt}};
    if (layout.pageNum != 0) elements.push_back({"PAGE_NUM", std::to_string(layout.pageNum)});
    elements.push_back({name, value});
    IndicationList list = makeList(elements);
    CduScreen screen;
    EXPECT_TRUE(RenderCduPage(&list, screen));
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < CduScreen::kRows; ++r)
        for (int c = 0; c < CduScreen::kColumns; ++c)
            if (screen.at(r, c) == '@') cells.emplace_back(r, c);
    return cells;
}

std::vector<std::pair<int, int>> expectedCells(const FactPosition& p, int length) {
    int first = p.right ? p.column + 1 - length : p.column;
    std::vector<std::pair<int, int>> cells;
    if (first < 0 || first + length > CduScreen::kColumns) return cells;
    for (int i = 0; i < length; ++i)
        cells.emplace_back(p.row, first + i);
    return cells;
}

TEST(CduLayoutTable, ThereAre57LayoutsOf55Pages) {
    std::set<std::string> pages;
    for (const CduLayout& l : CduLayouts())
        pages.insert(l.pageName);
    EXPECT_EQ(CduLayouts().size(), 57u);
    EXPECT_EQ(pages.size(), 55u);
    for (const CduLayout& l : CduLayouts()) {
        EXPECT_EQ(FindCduLayout(l.pageName, l.pageNum == 0 ? 1 : l.pageNum), &l) << l.pageName;
    }
}

TEST(CduLayoutTable, EveryPageNameLandsWhereTheDisplayShowsIt) {
    const auto facts = readFacts();
    ASSERT_FALSE(facts.empty());
    for (const CduLayout& layout : CduLayouts()) {
        SCOPED_TRACE(std::string(layout.pageName) + " layout " + std::to_string(layout.pageNum));
        const auto files = factFilesFor(layout);
        auto factFor = [&](std::string_view name) -> const FactPosition* {
            for (const std::string& f : files) {
                auto file = facts.find(f);
                if (file == facts.end()) continue;
                if (auto it = file->second.find(name); it != file->second.end()) return &it->second;
            }
            return nullptr;
        };
        // Names missing from the fact sheet go where the other names of their rule go.
        std::map<const CduRule*, const FactPosition*> rulePosition;
        for (const CduRuleName& n : CduLayoutNames(layout)) {
            if (const FactPosition* p = factFor(n.name); p && !rulePosition.contains(n.rule))
                rulePosition[n.rule] = p;
        }
        std::set<std::string_view> seen;
        int checked = 0;
        for (const CduRuleName& n : CduLayoutNames(layout)) {
            if (n.origin != CduRuleOrigin::Page || n.prefix || !seen.insert(n.name).second) continue;
            const CduRule& r = *n.rule;
            bool plain =
                r.when == CduWhen::Always &&
                (r.place == CduPlace::From || r.place == CduPlace::EndAt || r.place == CduPlace::EndAtBytes);
            if (!plain) continue; // the special mechanics have their own tests
            const FactPosition* expected = exceptionFor(layout, n.name);
            if (!expected) expected = factFor(n.name);
            if (!expected && rulePosition.contains(n.rule)) expected = rulePosition[n.rule];
            ASSERT_NE(expected, nullptr) << n.name << " has no position";
            for (int length : {1, 3}) {
                EXPECT_EQ(landing(layout, std::string(n.name), std::string(length, '@')),
                          expectedCells(*expected, length))
                    << n.name << " with " << length << " characters";
            }
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(CduLayoutTable, PageTitlesStartInColumnOne) {
    for (const CduLayout& layout : CduLayouts()) {
        std::string title = layout.pageName == std::string_view("PageNameSTARTUPBIT") ? "  @@" : " @@";
        std::vector<Element> elements{{"LowerLeftCornerCDU", std::nullopt}, {layout.pageName, "@@"}};
        if (layout.pageNum != 0) elements.push_back({"PAGE_NUM", std::to_string(layout.pageNum)});
        IndicationList list = makeList(elements);
        CduScreen screen;
        ASSERT_TRUE(RenderCduPage(&list, screen)) << layout.pageName;
        EXPECT_EQ(test::rowBytes(screen, 0), title + std::string(24 - title.size(), ' ')) << layout.pageName;
    }
}

} // namespace
} // namespace vantrel
