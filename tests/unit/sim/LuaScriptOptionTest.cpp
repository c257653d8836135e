#include "core/sim/LuaScriptOption.h"

#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
using test::ReadFileBytes;
using test::TempDir;

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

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

TEST(LuaScriptOption, RealOptionsFilesWriteBackUnchanged) {
    for (const char* name :
         {"options/options_2020-02_openbeta.lua", "options/options_2022-08_multimonitor_helios.lua"}) {
        const auto original = ReadFileBytes(test::TestDataPath(name));
        ASSERT_FALSE(original.empty()) << name;
        TempDir dir;
        CLuaScriptOption o;
        ASSERT_TRUE(o.LoadBuffer(test::TestDataPath(name))) << name;
        ASSERT_TRUE(o.SaveBuffer(dir.path() / "options.lua"));
        EXPECT_EQ(ReadFileBytes(dir.path() / "options.lua"), WithCrLf(original)) << name;
        // Reading the written form gives the same form again.
        CLuaScriptOption again;
        ASSERT_TRUE(again.LoadBuffer(dir.path() / "options.lua"));
        EXPECT_EQ(again.Write(), WithCrLf(original)) << name;
    }
}

TEST(LuaScriptOption, SmallTreeWritesBackAndAnswersKeyPaths) {
    CLuaScriptOption o;
    ASSERT_TRUE(o.Parse(kSmall));
    EXPECT_EQ(o.Write(), WithCrLf(kSmall));

    struct Case {
        std::string k1, k2, k3, value;
    };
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
    std::ofstream(path, std::ios::binary) << kSmall;
    CLuaScriptOption o;
    ASSERT_TRUE(o.LoadBuffer(path));
    o.SetValue("3840", "[\"graphics\"]", "[\"width\"]");
    o.SetValue("\"sondrel.mon\"", "[\"graphics\"]", "[\"multiMonitorSetup\"]");
    o.SetValue("99", "[\"graphics\"]", "[\"nothere\"]"); // not added
    o.SetValue("5", "[\"plugins\"]", "[\"Tacview\"]");   // a table keeps its entries
    o.SetValue("5", "[\"plugins\"]", "[\"MiG-23UB\"]");  // an empty table stays a table
    o.SetValue("", "[\"graphics\"]", "[\"height\"]");    // a value is never emptied
    ASSERT_TRUE(o.SaveBuffer());
    std::string expected = kSmall;
    expected.replace(expected.find("1280"), 4, "3840");
    expected.replace(expected.find("\"1camera\""), 9, "\"sondrel.mon\"");
    EXPECT_EQ(ReadFileBytes(path), WithCrLf(expected));
}

TEST(LuaScriptOption, ParseOutcomes) {
    struct Case {
        std::string text;
        bool ok;
        std::string written; // checked when ok
    };
    const std::vector<Case> cases = {
        {"t = { 1, 2, 3 },", false, ""},         // list entries without keys
        {"t = {\n\t{ a = 1, },\n},", false, ""}, // a table without a key
        {"a = 1,\n}\n}", false, ""},             // closing more tables than were opened
        {"}", false, ""},
        {"a = ,", false, ""},            // no value
        {"a = f{ b = 1, },", false, ""}, // a call, not a table
        {", a = 1,", false, ""},
        {"", true, ""},
        {"a = 1, b = \"x,y\",", true, "a = 1,\r\nb = \"x,y\",\r\n"},
        // An entry without its comma is dropped when its table closes.
        {"t = {\n\ta = 1,\n\tb = 2\n},\nc = 3,", true, "t = {\r\n\ta = 1,\r\n}\r\nc = 3,\r\n"},
        // The end of the text ends the parse, open tables included.
        {"t = {\n\ta = 1,", true, "t = {\r\n\ta = 1,\r\n}\r\n"},
        {"t = {\n\tu = {\n\t},\n},", true, "t = {\r\n\tu = {\r\n\t},\r\n}\r\n"},
    };
    for (const auto& c : cases) {
        CLuaScriptOption o;
        EXPECT_EQ(o.Parse(c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(o.Write(), c.written) << c.text;
        }
    }
}

TEST(LuaScriptOption, NestingIsBounded) {
    // The simulator nests four levels; a file nested without end is refused instead of being
    // written back with a tab count that grows with the square of its size.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "k = {";
        text += "v = 1,";
        for (int i = 0; i < depth; ++i)
            text += "},";
        return text;
    };
    CLuaScriptOption o;
    ASSERT_TRUE(o.Parse(nested(CLuaScriptOption::kMaxDepth)));
    EXPECT_EQ(o.GetValue("v"), "1");
    EXPECT_FALSE(o.Parse(nested(CLuaScriptOption::kMaxDepth + 1)));
    EXPECT_FALSE(o.Parse(nested(200000)));
}

TEST(LuaScriptOption, FailedLoadsReportFalse) {
    TempDir dir;
    CLuaScriptOption o;
    EXPECT_FALSE(o.LoadBuffer(dir.path() / "missing.lua"));
    EXPECT_EQ(o.Root(), nullptr);
    std::ofstream(dir.path() / "list.lua", std::ios::binary) << "x = { 1, 2 }";
    EXPECT_FALSE(o.LoadBuffer(dir.path() / "list.lua"));
}

} // namespace
} // namespace vantrel
