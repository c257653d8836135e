/*
 * Tests the options-file reader and writer for Lua table text. Parse or LoadBuffer builds a tree
 * that Root() exposes; Write or SaveBuffer reproduce the input byte for byte when nothing has
 * changed. GetValue follows up to three keys, and SetValue replaces one existing literal value. A
 * failed parse leaves Root() null, and SaveBuffer then writes nothing. After LoadBuffer,
 * SaveBuffer() with no path writes back to the loaded file.
 */
#include "core/sim/LuaScriptOption.h"

#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
using test::ReadFileBytes;
using test::TempDir;

// Covers nested tables, an empty string, a string holding braces and commas, empty tables, and
// trailing commas after every entry.
const char* const kSmall = "options = {\n"
                           "\t[\"VR\"] = {\n"
                           "\t\t[\"enable\"] = true,\n"
                           "\t},\n"
                           "\t[\"format\"] = 1,\n"
                           "\t[\"graphics\"] = {\n"
                           "\t\t[\"aspect\"] = 1.6666666666,\n"
                           "\t\t[\"civTraffic\"] = \"\",\n"
                           "\t\t[\"height\"] = 768,\n"
                           "\t\t[\"multiMonitorSetup\"] = \"1camera\",\n"
                           "\t\t[\"width\"] = 1280,\n"
                           "\t},\n"
                           "\t[\"plugins\"] = {\n"
                           "\t\t[\"MiG-23UB\"] = {\n"
                           "\t\t},\n"
                           "\t\t[\"Tacview\"] = {\n"
                           "\t\t\t[\"path\"] = \"{0.0.1}.{a,b=c}\",\n"
                           "\t\t\t[\"width\"] = 7,\n"
                           "\t\t},\n"
                           "\t\t[\"empty last\"] = {\n"
                           "\t\t},\n"
                           "\t},\n"
                           "}\n";

// Every options file of the data set, old serializer format and CRLF included, parses and an
// unchanged tree writes back byte for byte.
std::vector<std::filesystem::path> RealOptionsFiles() {
    // Two named files plus every file in real/options; the error code leaves the list as it is
    // when that folder is absent, and the sort fixes the order.
    std::vector<std::filesystem::path> files = {test::TestDataPath("options/options_2020-02_openbeta.lua"),
                                                test::TestDataPath("options/options_2022-08_multimonitor_helios.lua")};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test::TestDataPath("real/options"), ec))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LuaScriptOption, RealOptionsFilesWriteBackUnchanged) {
    const auto files = RealOptionsFiles();
    // At least 14 files are required, so a missing data folder fails the test instead of passing
    // with nothing checked.
    ASSERT_GE(files.size(), 14u);
    for (const auto& path : files) {
        const auto original = ReadFileBytes(path);
        ASSERT_FALSE(original.empty()) << path;
        TempDir dir;
        CLuaScriptOption o;
        ASSERT_TRUE(o.LoadBuffer(path)) << path;
        ASSERT_NE(o.Root(), nullptr) << path;
        ASSERT_TRUE(o.SaveBuffer(dir.path() / "options.lua"));
        EXPECT_EQ(ReadFileBytes(dir.path() / "options.lua"), original) << path;
    }
}

TEST(LuaScriptOption, SmallTreeWritesBackAndAnswersKeyPaths) {
    CLuaScriptOption o;
    // The unchanged tree must write back exactly as parsed.
    ASSERT_TRUE(o.Parse(kSmall));
    EXPECT_EQ(o.Write(), kSmall);

    struct Case {
        std::string k1, k2, k3, value;
    };
    // Keys match without regard to case; "options" names the top-level table; values come back
    // with their quotes as written; a missing key, an empty first key, or a key naming a table
    // gives "".
    const std::vector<Case> cases = {
        {"[\"graphics\"]", "[\"width\"]", "", "1280"},
        {"[\"GRAPHICS\"]", "[\"multimonitorsetup\"]", "", "\"1camera\""},
        {"[\"graphics\"]", "[\"civTraffic\"]", "", "\"\""},
        {"[\"format\"]", "", "", "1"},
        {"options", "[\"format\"]", "", "1"},
        {"[\"plugins\"]", "[\"Tacview\"]", "[\"path\"]", "\"{0.0.1}.{a,b=c}\""},
        // The first depth-first match wins: graphics' width comes before Tacview's.
        {"options", "[\"width\"]", "", "1280"},
        {"[\"plugins\"]", "[\"width\"]", "", "7"},
        {"[\"graphics\"]", "[\"missing\"]", "", ""},
        {"[\"missing\"]", "[\"width\"]", "", ""},
        {"", "[\"width\"]", "", ""},
        {"[\"plugins\"]", "[\"MiG-23UB\"]", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(o.GetValue(c.k1, c.k2, c.k3), c.value) << c.k1 << c.k2 << c.k3;
}

TEST(LuaScriptOption, SetValueChangesOnlyThatEntry) {
    TempDir dir;
    auto path = dir.path() / "options.lua";
    // Written unchanged, so SaveBuffer's output can be compared with kSmall plus the two edits
    // that should take effect.
    std::ofstream(path, std::ios::binary) << kSmall;
    CLuaScriptOption o;
    ASSERT_TRUE(o.LoadBuffer(path));
    // Only the first two calls change the text; "1280" and "\"1camera\"" each occur once in
    // kSmall, so replacing their first occurrence builds the expected bytes.
    o.SetValue("3840", "[\"graphics\"]", "[\"width\"]");
    o.SetValue("\"sondrel.mon\"", "[\"graphics\"]", "[\"multiMonitorSetup\"]");
    o.SetValue("99", "[\"graphics\"]", "[\"nothere\"]"); // not added
    o.SetValue("5", "[\"plugins\"]", "[\"Tacview\"]");   // a table keeps its entries
    o.SetValue("5", "[\"plugins\"]", "[\"MiG-23UB\"]");  // an empty table stays a table
    o.SetValue("", "[\"graphics\"]", "[\"height\"]");    // a value is never emptied
    // No path given: the file loaded above is overwritten.
    ASSERT_TRUE(o.SaveBuffer());
    std::string expected = kSmall;
    expected.replace(expected.find("1280"), 4, "3840");
    expected.replace(expected.find("\"1camera\""), 9, "\"sondrel.mon\"");
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(LuaScriptOption, ParseOutcomes) {
    struct Case {
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"t = { 1, 2, 3 }", true},                 // entries without keys
        {"t = {\n\t{ a = 1, },\n};", true},        // a table without a key
        {"t = { a = 1; b = -2.5e+3, [3] = 0x1F, [true] = nil }", true},
        {"t = {\n\ta = 1,\n\tb = 2\n}\nc = 3", true}, // no comma before a brace
        {"a = 1,\n}\n}", false},                   // closing more tables than were opened
        {"}", false},
        {"a = ", false},                            // no value
        {"a = f{ b = 1, }", false},                 // a call, not a table
        {"a = 1 + 2", false},                       // an expression
        {"a = x", false},                           // a variable
        {"t = { [x] = 1 }", false},
        {", a = 1,", false},
        {"t = {\n\ta = 1,", false},                 // the text ends inside a table
        {"t = { a = \"x }", false},                 // ... inside a string
        {"t = { a = \"x\\\" }", false},             // an escaped quote does not end it
        {"t = { a = \"x\ny\" }", false},            // a line break inside a short string
        {"t = { a = \"\\300\" }", false},           // a decimal escape above 255
        {"t = { a = [[x }", false},                  // an unfinished long string
        {"t = { a = 1 } --[[ unfinished", false},
        {"t = { a = 1.2.3 }", false},
        {"t = { a = 1 b = 2 }", false},
    };
    // A successful parse must write back the same text, and a failed one must leave no tree
    // behind.
    for (const auto& c : cases) {
        CLuaScriptOption o;
        EXPECT_EQ(o.Parse(c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(o.Write(), c.text);
        } else {
            EXPECT_EQ(o.Root(), nullptr) << c.text;
        }
    }
}

TEST(LuaScriptOption, StringsCommentsAndKeysAsLuaReadsThem) {
    // Keys and values that a reader counting quotes, or ignoring comments, gets wrong.
    const std::string text = "-- written by hand } {\r\n"
                             "options = {\r\n"
                             "\t[\"a\"] = \"say \\\"hi\\\", \\\\\",\r\n"
                             "\t[\"b\"] = 'it''s',\r\n"
                             "\t--[==[ [\"graphics\"] = { [\"width\"] = 1 } ]==]\r\n"
                             "\t[\"c\"] = [[\r\nline }\r\n]], -- tail \" comment\r\n"
                             "\t[\"d\"] = \"\\65\\066\\n\",\r\n"
                             "\t['graphics'] = {\r\n"
                             "\t\twidth = 1024;\r\n"
                             "\t\t[\"list\"] = { 1, \"two\", { 3 } },\r\n"
                             "\t\t[\"height\"] = 768\r\n"
                             "\t}\r\n"
                             "}";
    CLuaScriptOption o;
    // Lua reads 'it''s' as 'it' followed by 's', two values with no separator, so the parse fails.
    ASSERT_FALSE(o.Parse(text)); // 'it''s' is two strings in a row
    std::string fixed = text;
    // The seven characters 'it''s' become 'it\'s', a single string.
    fixed.replace(fixed.find("'it''s'"), 7, "'it\\'s'");
    ASSERT_TRUE(o.Parse(fixed)) << fixed;
    // Values come back as they appear in the file, with their escapes not decoded.
    EXPECT_EQ(o.GetValue("[\"a\"]"), "\"say \\\"hi\\\", \\\\\"");
    EXPECT_EQ(o.GetValue("[\"d\"]"), "\"\\65\\066\\n\"");
    // Keys by meaning: ['graphics'] and width are found as ["graphics"] and ["width"].
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"width\"]"), "1024");
    EXPECT_EQ(o.GetValue("[\"graphics\"]", "[\"height\"]"), "768");
    o.SetValue("3840", "[\"graphics\"]", "[\"width\"]");
    o.SetValue("1080", "[\"graphics\"]", "[\"height\"]");
    std::string expected = fixed;
    // "1024" and "768" each occur once in the fixed text, so replacing them gives the only change
    // that Write should show.
    expected.replace(expected.find("1024"), 4, "3840");
    expected.replace(expected.find("768"), 3, "1080");
    EXPECT_EQ(o.Write(), expected);
}

TEST(LuaScriptOption, SetValueTakesOnlyOneLiteral) {
    CLuaScriptOption o;
    ASSERT_TRUE(o.Parse("o = { w = 1 }"));
    // Each refused text must leave w at 1: empty text, a second entry, a call, an unfinished
    // string, a table, a trailing comment, a negated string.
    for (const char* bad : {"", "1, x = 2", "os.exit()", "\"a", "{}", "1 --", "-\"x\""}) {
        o.SetValue(bad, "w");
        EXPECT_EQ(o.GetValue("w"), "1") << bad;
    }
    // Each accepted literal is stored as it was given, so GetValue returns the same text.
    for (const char* good : {"-3", "\"x\"", "true", "1e5", "[[x]]"}) {
        o.SetValue(good, "w");
        EXPECT_EQ(o.GetValue("w"), good);
    }
}

TEST(LuaScriptOption, NestingIsBounded) {
    // The simulator nests four levels; a file nested without end is refused instead of running
    // the parser's recursion out of stack.
    auto nested = [](int depth) {
        // nested(2) gives "k = {k = {v = 1,},}": depth tables named k, with v = 1 innermost.
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "k = {";
        text += "v = 1,";
        for (int i = 0; i < depth; ++i)
            text += i + 1 < depth ? "}," : "}";
        return text;
    };
    CLuaScriptOption o;
    // kMaxDepth levels parse, one more is refused, and a very deep text is refused rather than
    // running the stack out.
    ASSERT_TRUE(o.Parse(nested(CLuaScriptOption::kMaxDepth)));
    EXPECT_EQ(o.GetValue("v"), "1");
    EXPECT_FALSE(o.Parse(nested(CLuaScriptOption::kMaxDepth + 1)));
    EXPECT_FALSE(o.Parse(nested(200000)));
}

TEST(LuaScriptOption, FailedLoadsReportFalse) {
    TempDir dir;
    CLuaScriptOption o;
    // A missing file fails and leaves no tree.
    EXPECT_FALSE(o.LoadBuffer(dir.path() / "missing.lua"));
    EXPECT_EQ(o.Root(), nullptr);
    std::ofstream(dir.path() / "open.lua", std::ios::binary) << "x = { \"1, 2 }";
    // The unterminated string fails the parse, so the save that follows is refused and the file
    // keeps its bytes.
    EXPECT_FALSE(o.LoadBuffer(dir.path() / "open.lua"));
    EXPECT_FALSE(o.SaveBuffer(dir.path() / "open.lua")); // nothing parsed: nothing written
    EXPECT_EQ(ReadFileBytes(dir.path() / "open.lua"), "x = { \"1, 2 }");
}

} // namespace
} // namespace vantrel
