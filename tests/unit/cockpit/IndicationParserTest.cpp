/*
 * Tests ParseIndicationText, which reads a line-based dump into an IndicationList. A separator
 * line of hyphens starts each element, the next line is its name, and the lines after that up to
 * the next separator form its value. Brace lines are recorded as nesting changes in depthDelta. A
 * parameterised table walks the grammar case by case, expecting either an exact element list or no
 * result when the line order is broken. Further tests cover the per-value line-end flags, repeat
 * numbering through NameHash, and captured dumps from test data.
 */
#include "core/cockpit/IndicationParser.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Lines joined with a line feed after each one.
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts)
        out += p + "\n";
    return out;
}

const std::string kSep(41, '-');

// value nullopt means the element must have no value. depthDelta is the nesting change the parser
// must record on that element.
struct Expected {
    std::string name;
    std::optional<std::string> value;
    int depthDelta;
};

struct ParseCase {
    const char* what;
    std::string text;
    // An empty elements list means the parse must yield no list at all.
    std::vector<Expected> elements; // empty: the parse yields nothing
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// HasValue() is asserted before value is dereferenced, so a missing value stops the case instead
// of crashing.
TEST_P(ParseTable, YieldsTheElementsInOrder) {
    const ParseCase& c = GetParam();
    auto list = ParseIndicationText(c.text);
    if (c.elements.empty()) {
        EXPECT_FALSE(list.has_value()) << c.what;
        return;
    }
    ASSERT_TRUE(list.has_value()) << c.what;
    ASSERT_EQ(list->size(), c.elements.size()) << c.what;
    for (std::size_t i = 0; i < c.elements.size(); ++i) {
        const IndicationElement& e = (*list)[i];
        EXPECT_EQ(e.name, c.elements[i].name) << c.what << " element " << i;
        ASSERT_EQ(e.HasValue(), c.elements[i].value.has_value()) << c.what << " element " << i;
        if (e.HasValue()) {
            EXPECT_EQ(e.value->text, *c.elements[i].value) << c.what << " element " << i;
        }
        EXPECT_EQ(e.depthDelta, c.elements[i].depthDelta) << c.what << " element " << i;
    }
}

using namespace std::string_literals;

// On the hash collision: NameHash("Ab") = 65*33+98 = 2243 and NameHash("BA") = 66*33+65 = 2243. BA
// is therefore counted as a second A-b name and becomes "2.BA". On closing lines: a closing line
// after a name lowers the depth, but one after a value records nothing. A children line opens one
// level unless a value follows it.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseTable,
    ::testing::Values(
        ParseCase{"separators only", lines({"----", "----"}), {}},
        ParseCase{"a single separator", lines({"----"}), {}},
        ParseCase{"duplicate names are numbered",
                  lines({"----", "A", "1", "----", "A", "2", "----", "A", "3"}),
                  {{"A", "1", 0}, {"2.A", "2", 0}, {"3.A", "3", 0}}},
        ParseCase{"names colliding in the hash count as one name",
                  lines({"----", "Ab", "----", "BA"}),
                  {{"Ab", std::nullopt, 0}, {"2.BA", std::nullopt, 0}}},
        ParseCase{"empty value folds into the name line",
                  lines({"----", "NAME", "", "----"}),
                  {{"NAME", std::nullopt, 0}}},
        ParseCase{"two value lines", lines({"----", "A", "x", "y"}), {{"A", "x\ny", 0}}},
        ParseCase{"leading spaces of a value are kept", lines({"----", "A", "  x "}), {{"A", "  x ", 0}}},
        ParseCase{"a run of line feeds stays in the value",
                  lines({"----", "A", "x", "", "y"}),
                  {{"A", "x\n\ny", 0}}},
        ParseCase{"closing lines after a name count",
                  lines({"----", "A", "children are {", "----", "B", "}", "}"}),
                  {{"A", std::nullopt, 1}, {"B", std::nullopt, -2}}},
        ParseCase{"closing line after a value counts nothing",
                  lines({"----", "A", "children are {", "----", "B", "v", "}"}),
                  {{"A", std::nullopt, 1}, {"B", "v", 0}}},
        ParseCase{"value after a children line cancels the nesting",
                  lines({"----", "A", "children are {", "x"}),
                  {{"A", "x", 0}}},
        ParseCase{"empty line after children cancels the nesting",
                  lines({"----", "A", "children are {", "----", "B"}) + "\0x\n"s,
                  {{"A", std::nullopt, 1}, {"B", "x", 0}}},
        ParseCase{"children line in capitals",
                  lines({"----", "A", "CHILDREN ARE {", "----", "B", "}"}),
                  {{"A", std::nullopt, 1}, {"B", std::nullopt, -1}}},
        ParseCase{"children line with leading spaces is a value",
                  lines({"----", "A", "  children are {"}),
                  {{"A", "  children are {", 0}}},
        ParseCase{"two braces and an indented brace are closing lines",
                  lines({"----", "A", "}}", "  }"}),
                  {{"A", std::nullopt, -2}}},
        ParseCase{"name is trimmed", lines({"----", " \tNAME  \r"}), {{"NAME", std::nullopt, 0}}},
        ParseCase{
            "a name line that starts with a brace", lines({"----", "{5AF8}", "v"}), {{"{5AF8}", "v", 0}}},
        ParseCase{
            "an unterminated last line is ignored", lines({"----", "A", "1"}) + "trailing", {{"A", "1", 0}}},
        ParseCase{"name as the last line", lines({"----", "A"}), {{"A", std::nullopt, 0}}},
        ParseCase{"NUL bytes end lines too", "----\0A\0x\0\0y\0"s, {{"A", "x\n\ny", 0}}},
        ParseCase{"starts with an empty line", lines({"", "----", "A"}), {}},
        ParseCase{"starts with a name", lines({"A", "----", "B"}), {}},
        ParseCase{"starts with a closing line", lines({"}", "----", "A"}), {}},
        ParseCase{"two separators in a row", lines({"----", "A", "----", "----", "B"}), {}},
        ParseCase{"closing line right after a separator", lines({"----", "A", "----", "}"}), {}},
        ParseCase{"value line right after a closing line", lines({"----", "A", "}", "x"}), {}},
        ParseCase{
            "children line right after a closing line", lines({"----", "A", "}", "children are {"}), {}}),
    [](const ::testing::TestParamInfo<ParseCase>& p) {
        // Turns the case description into a test name by replacing every non-alphanumeric
        // character with '_', since gtest test names allow only letters, digits and underscores.
        std::string n;
        for (char ch : std::string(p.param.what))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST(IndicationParser, EmptyInputYieldsNothing) {
    // Both empty text and a null pointer with length 0 give no list.
    EXPECT_FALSE(ParseIndicationText("", 0).has_value());
    EXPECT_FALSE(ParseIndicationText(nullptr, 0).has_value());
}

// Bit i of lineEndFlags is set when value line i ended with a line feed, and only the first 16
// lines count. Here l1 sets bit 0, l2 (ended by NUL) leaves bit 1 clear, and l3-l16 set bits 2-15,
// giving 0xFFFD. l17 and l18 count only toward lineCount = 18.
TEST(IndicationParser, LineEndFlagsRecordLineFeedsOfTheFirstSixteenLines) {
    // Line 2 ends with NUL, all others with a line feed; 18 lines in all.
    std::string text = "----\nA\nl1\nl2" + std::string(1, '\0');
    for (int i = 3; i <= 18; ++i)
        text += "l" + std::to_string(i) + "\n";
    auto list = ParseIndicationText(text);
    ASSERT_TRUE(list);
    const IndicationValue& v = *list->front().value;
    EXPECT_EQ(v.lineCount, 18);
    EXPECT_EQ(v.lineEndFlags, 0xFFFD);
    EXPECT_EQ(v.kind, IndicationValue::kTextKind);
    EXPECT_EQ(v.length(), v.text.size());

    // Two lines, each ending in a line feed, give bits 0 and 1, so the flags are 3.
    auto two = ParseIndicationText(lines({"----", "A", "x", "y"}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->front().value->lineCount, 2);
    EXPECT_EQ(two->front().value->lineEndFlags, 3);

    // A single line ended by NUL sets no bit.
    std::string nulEnded = "----\nA\nx";
    nulEnded.push_back('\0');
    auto one = ParseIndicationText(nulEnded);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->front().value->lineEndFlags, 0);
}

// Each parse starts its repeat counts afresh, so the second round again gives "2.WINDTemp".
TEST(IndicationParser, NumberingStartsAfreshWithEveryParse) {
    std::string text = lines({"----", "WINDTemp", "1", "----", "WINDTemp", "2"});
    for (int round = 0; round < 2; ++round) {
        auto list = ParseIndicationText(text);
        ASSERT_TRUE(list);
        EXPECT_EQ((*list)[1].name, "2.WINDTemp");
    }
}

// The hash starts at 0 and, for each byte, multiplies by 33 and adds the byte. A 65536-byte name
// counts zero bytes, so it hashes to 0. A 65537-byte name counts one 'x' and hashes to 120.
TEST(IndicationParser, NameHashIsTheMultiplyBy33Sum) {
    EXPECT_EQ(NameHash(""), 0u);
    EXPECT_EQ(NameHash("A"), 65u);
    EXPECT_EQ(NameHash("Ab"), 65u * 33 + 98);
    // Only the first (length mod 65536) bytes count.
    EXPECT_EQ(NameHash(std::string(65536, 'x')), 0u);
    EXPECT_EQ(NameHash(std::string(65537, 'x')), 120u);
}

// A count of 0 skips the size check for that dump; only the first name is compared.
TEST(IndicationParser, RealDumpsParse) {
    struct DumpCase {
        const char* file;
        std::size_t count;
        const char* firstName;
    };
    for (const DumpCase& d : {DumpCase{"indication/f16c_COM_2.txt", 14, "COM 2 Mode"},
                              DumpCase{"indication/f16c_INS.txt", 22, "INS_SelectedSteerpoint"},
                              DumpCase{"indication/f16c_IFF_MAIN_STAT.txt", 35, "IFF label"},
                              DumpCase{"indication/a10c_WAYPT.txt", 0, "LowerLeftCornerCDU"},
                              DumpCase{"indication/ka50_ind5_parser_edgecase.txt", 8, "#1#"},
                              DumpCase{"indication/ka50_ind7_parser_edgecase.txt", 1, "txt_digits"}}) {
        std::string text = test::ReadFileBytes(test::TestDataPath(d.file));
        auto list = ParseIndicationText(text);
        ASSERT_TRUE(list) << d.file;
        if (d.count != 0) {
            EXPECT_EQ(list->size(), d.count) << d.file;
        }
        EXPECT_EQ(list->front().name, d.firstName) << d.file;
    }
}

TEST(IndicationParser, NestingOfARealDump) {
    // A placeholder opens a block; the closing brace after its child's value records nothing.
    auto list = ParseIndicationText(test::ReadFileBytes(test::TestDataPath("indication/f16c_COM_2.txt")));
    ASSERT_TRUE(list);
    ASSERT_EQ((*list)[3].name, "Scratchpad_placeholder");
    EXPECT_FALSE((*list)[3].HasValue());
    EXPECT_EQ((*list)[3].depthDelta, 1);
    EXPECT_EQ((*list)[4].name, "Scratchpad");
    EXPECT_EQ((*list)[4].ValueText(), "127.00");
    EXPECT_EQ((*list)[4].depthDelta, 0);
    EXPECT_EQ((*list)[5].ValueText(), "PRE     a");
}

// A name line starting with a brace is read as a name, not a closing line. A value's trailing
// space is kept.
TEST(IndicationParser, GuidNamesAndTrailingSpaces) {
    auto list = ParseIndicationText(
        test::ReadFileBytes(test::TestDataPath("indication/unknown_HSD_guid_names_parser_edgecase.txt")));
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)[1].name, "{5AF8AEA0-CC0E-4150-B4BC-189706D25839}");
    EXPECT_EQ((*list)[1].depthDelta, 1);
    bool trailingSpaceKept = false;
    for (const IndicationElement& e : *list)
        trailingSpaceKept |= e.ValueText() == "031. ";
    EXPECT_TRUE(trailingSpaceKept);
}

// The third element's value spans four lines, each ended by a line feed, so bits 0-3 give 0xF.
TEST(IndicationParser, MultilineValueOfARealDump) {
    auto list = ParseIndicationText(
        test::ReadFileBytes(test::TestDataPath("indication/ka50_ind4_multiline_parser_edgecase.txt")));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_FALSE((*list)[0].HasValue());
    EXPECT_FALSE((*list)[1].HasValue());
    const IndicationValue& v = *(*list)[2].value;
    EXPECT_EQ(v.lineCount, 4);
    EXPECT_EQ(v.lineEndFlags, 0xF);
    EXPECT_EQ(v.text.substr(v.text.size() - 2), " 4");
}

TEST(IndicationParser, ValueOfDashesIsASeparator) {
    // A value line of four or more hyphens reads as a separator; right before the next separator
    // that makes two in a row, and the whole text is refused (the captured CDU page with a
    // 24-hyphen value shows this).
    EXPECT_FALSE(ParseIndicationText(lines({"----", "SKIP", "------------------------", "----", "B"})));
    EXPECT_FALSE(ParseIndicationText(
        test::ReadFileBytes(test::TestDataPath("indication/ch47f_CDU_SUBSET_FPLN_parser_edgecase.txt"))));
    // Three hyphens are an ordinary value.
    auto list = ParseIndicationText(lines({"----", "A", "---"}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->front().ValueText(), "---");
}

} // namespace
} // namespace vantrel
