/*
 * Tests for CLuaScript, which loads a Lua file into a list of lines, edits those lines and saves
 * them back to the path it was loaded from. Each test writes raw bytes into a fresh temporary
 * folder, loads them, edits and saves, then compares the lines or the file's bytes. Load writes
 * every line back ending in LF, while LoadKeepingLineEnds keeps each untouched line's bytes.
 * LoadBuffer and SaveBuffer treat the whole file as one raw string. The matching tests show which
 * differences in spacing, letter case, quoting and comments the normalised comparison ignores.
 */
#include "core/sim/LuaScript.h"

#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
using test::ReadFileBytes;
using test::TempDir;

// Writes the bytes unchanged in binary mode, so CR, byte-order-mark and NUL bytes reach the file
// exactly as given. The temporary stream closes and flushes at the end of the statement, before
// any load reads the file.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Copies every line through LineAt so a whole load can be compared with one EXPECT_EQ.
// Dereferencing is fine because i stays below LineCount.
std::vector<std::string> Lines(CLuaScript& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.LineCount(); ++i)
        out.push_back(*s.LineAt(i));
    return out;
}

// Each case gives the raw bytes, the lines Load must yield and the bytes Save must write back. In
// every case here both CRLF and LF end a line and the saved file ends each line with LF. Empty
// input gives no lines and an empty file.
TEST(LuaScript, LoadAndSaveNormaliseLineEnds) {
    struct Case {
        std::string in;
        std::vector<std::string> lines;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}, "a\nb\n"},
        {"a\r\nb", {"a", "b"}, "a\nb\n"},              // last line without an end still counts
        {"\xEF\xBB\xBFx = 1\n", {"x = 1"}, "x = 1\n"}, // byte-order mark dropped
        {"a\n\nb\n", {"a", "", "b"}, "a\n\nb\n"},
        {"a\rb\n", {"a\rb"}, "a\rb\n"}, // a lone CR is text
        {"a\nb\x1A"
         "c\n",
         {"a", "b"},
         "a\nb\n"}, // Ctrl-Z ends the text
        {"", {}, ""},
        {std::string(20000, 'x') + "\nend",
         {std::string(20000, 'x'), "end"},
         std::string(20000, 'x') + "\nend\n"},
    };
    // Each case gets its own TempDir and CLuaScript, so no state carries over between cases.
    // Save() without an argument writes back to the file that Load read.
    for (const auto& c : cases) {
        TempDir dir;
        auto path = dir.path() / "f.lua";
        WriteBytes(path, c.in);
        CLuaScript s;
        ASSERT_TRUE(s.Load(path));
        EXPECT_EQ(Lines(s), c.lines) << c.in;
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(ReadFileBytes(path), c.saved) << c.in;
    }
}

// LoadKeepingLineEnds must reproduce the mixed file byte for byte when nothing is edited. In this
// CRLF-first file, added lines and the formerly unterminated last line get CRLF.
TEST(LuaScript, KeepingLineEndsChangesOnlyEditedLines) {
    TempDir dir;
    auto path = dir.path() / "Export.lua";
    // Mixed endings as other tools leave them, a CR inside a line and no end on the last line.
    const std::string original =
        "local wwtlfs=require('lfs')\r\ndofile(wwtlfs.writedir()..'Scripts/wwt/wwtExport.lua')"
        "\r\n\r\ndofile(lfs.writedir() .. [[Scripts\\DCS-BIOS\\BIOS.lua]])\nx\ry\nlast";
    WriteBytes(path, original);
    CLuaScript s;
    ASSERT_TRUE(s.LoadKeepingLineEnds(path));
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), original);

    // Reloading the same object replaces its lines. PrependLine formats like printf, so "first %d"
    // with 1 becomes "first 1". The old last line "last" gains CRLF because a line now follows it.
    ASSERT_TRUE(s.LoadKeepingLineEnds(path));
    s.PrependLine("first %d", 1);
    s.AppendLine("appended");
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), "first 1\r\n" + original + "\r\nappended\r\n");

    // Removing the two added lines gives back the original text plus the CRLF that "last" received
    // on the previous save.
    ASSERT_TRUE(s.LoadKeepingLineEnds(path));
    s.RemoveLineAt(0);
    s.RemoveLineAt(s.LineCount() - 1);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), original + "\r\n");

    WriteBytes(path, "\xEF\xBB\xBF"
                     "a\nb\n");
    ASSERT_TRUE(s.LoadKeepingLineEnds(path));
    EXPECT_EQ(*s.LineAt(0), "a");
    s.PrependLine("new");
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF"
                                   "new\na\nb\n");
}

// Key and line are compared after normalising: letter case, spaces, the [[...]] or single-quote
// string form and the slash direction do not matter. A leading "--" or a trailing ";" breaks the
// exact match but not FindLineContaining. A double-quoted string with doubled backslashes matches
// neither.
TEST(LuaScript, NormalisedMatching) {
    const std::string key = "dofile(lfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]])";
    struct Case {
        std::string line;
        bool match;
        bool contains;
    };
    const std::vector<Case> cases = {
        {"dofile(lfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]])", true, true},
        {"DOFILE( LFS.writedir() .. [[scripts/sondrel/sondrel.LUA]] )", true, true},
        {"\t  dofile(lfs.writedir()..'Scripts/SONDREL/SONDREL.lua')  \t", true, true},
        {"-- dofile(lfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]])", false, true}, // disabled by the user
        {"dofile(lfs.writedir()..\"Scripts\\\\SONDREL\\\\SONDREL.lua\")", false, false}, // quotes stay
        {"dofile(lfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]]);", false, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto path = dir.path() / "e.lua";
        WriteBytes(path, "other\n" + c.line + "\nmore\n");
        CLuaScript s;
        ASSERT_TRUE(s.Load(path));
        EXPECT_EQ(s.MatchLine(key, false), c.match) << c.line;
        // FindLineContaining returns the index of the middle line, 1, or -1 when nothing contains
        // the key.
        EXPECT_EQ(s.FindLineContaining(0, key), c.contains ? 1 : -1) << c.line;
        // MatchLine(key, true) also removes the matched line, so the count drops from three to two
        // only on a match. The earlier call with false must leave every line in place.
        EXPECT_EQ(s.MatchLine(key, true), c.match);
        EXPECT_EQ(s.LineCount(), c.match ? 2u : 3u);
    }
}

// FindLine(text, true) matches a normalised prefix and FindLine(text, false) the whole normalised
// line. Spaces around "=" vanish, but "dviPortX" fails because the prefix includes the "=".
TEST(LuaScript, FindLineWithPrefix) {
    struct Case {
        std::string line;
        bool prefix;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"dviPort = 9100", true, false},
        {"DVIPORT=9104", true, false},
        {"    dviPort  =  9100", true, false},
        {"dviPort=", true, true},
        {"dviPortX = 9100", false, false},
        {"dviPort\t= 9100", false, false}, // tabs inside are kept, so this is another text
        {"-- dviPort = 9100", false, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto path = dir.path() / "s.lua";
        WriteBytes(path, "x = 1\n" + c.line + "\n");
        CLuaScript s;
        ASSERT_TRUE(s.Load(path));
        auto* found = s.FindLine("dviPort=", true);
        EXPECT_EQ(found != nullptr, c.prefix) << c.line;
        // The returned pointer refers to the stored line, which still holds the original,
        // unnormalised text.
        if (found) {
            EXPECT_EQ(*found, c.line);
        }
        EXPECT_EQ(s.FindLine("dviPort=", false) != nullptr, c.exact) << c.line;
    }
}

// FindLineContaining ignores case and starts at the given index. A start past the end returns -1,
// and a negative start is treated as 0.
TEST(LuaScript, LineOperations) {
    TempDir dir;
    auto path = dir.path() / "s.lua";
    WriteBytes(path, "a\nneedle one\nb\nneedle two\n");
    CLuaScript s;
    ASSERT_TRUE(s.Load(path));
    EXPECT_EQ(s.FindLineContaining(0, "NEEDLE"), 1);
    EXPECT_EQ(s.FindLineContaining(2, "needle"), 3);
    EXPECT_EQ(s.FindLineContaining(4, "needle"), -1);
    EXPECT_EQ(s.FindLineContaining(400, "a"), -1);
    EXPECT_EQ(s.FindLineContaining(-3, "a"), 0);
    EXPECT_EQ(s.LineAt(4), nullptr);

    // A reference survives insertions in front of it.
    auto* two = s.FindLine("needle two", false);
    ASSERT_NE(two, nullptr);
    s.PrependLine("%s = %d", "p", 7);
    s.AppendLine("z");
    s.SetLineText(two, "changed");
    // Index 1 now holds "a" because "p = 7" was prepended at 0. The out-of-range index 99 changes
    // nothing, as the saved bytes show.
    s.RemoveLineAt(1);
    s.RemoveLineAt(99);
    s.PrependLine("%s", std::string(3000, 'q').c_str()); // formatted text is cut at 1023 bytes
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), std::string(1023, 'q') + "\np = 7\nneedle one\nb\nchanged\nz\n");

    // Clear empties the lines. Load returns false both for a missing file and for a path that is a
    // folder.
    s.Clear();
    EXPECT_EQ(s.LineCount(), 0u);
    EXPECT_FALSE(s.Load(dir.path() / "missing.lua"));
    EXPECT_FALSE(s.Load(dir.path()));
}

// Save() with no argument needs a path remembered from a successful Load. A save into a missing
// folder fails, and the directory count afterwards shows that neither save left a temporary file
// beside s.lua.
TEST(LuaScript, SaveGoesToTheRememberedPathAndIsAtomic) {
    TempDir dir;
    auto path = dir.path() / "s.lua";
    WriteBytes(path, "a\n");
    CLuaScript s;
    EXPECT_FALSE(s.Save()); // nothing loaded, no path
    ASSERT_TRUE(s.Load(path));
    s.AppendLine("b");
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(ReadFileBytes(path), "a\nb\n");
    EXPECT_FALSE(s.Save(dir.path() / "no" / "such" / "folder.lua"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left behind
}

// LoadBuffer keeps every byte, including the NUL and the existing CRLF. SaveBuffer turns the one
// lone LF into CRLF and leaves the existing CRLF alone, so 9 input bytes become 10.
TEST(LuaScript, RawBufferKeepsBytesAndWritesCrLf) {
    TempDir dir;
    auto path = dir.path() / "b.lua";
    WriteBytes(path, std::string("a\nb\r\nc\0d", 9));
    CLuaScript s;
    ASSERT_TRUE(s.LoadBuffer(path));
    EXPECT_EQ(s.Buffer(), std::string("a\nb\r\nc\0d", 9));
    ASSERT_TRUE(s.SaveBuffer(dir.path() / "out.lua"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "out.lua"), std::string("a\r\nb\r\nc\0d", 10));
    EXPECT_FALSE(s.LoadBuffer(dir.path() / "missing"));
}

} // namespace
} // namespace vantrel
