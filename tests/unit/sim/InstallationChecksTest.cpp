/*
 * Unit tests for the helpers that discovery builds on. They cover turning a variant file's text
 * into a Saved Games folder name, trimming install locations, and recognising install and Saved
 * Games folders whatever their letter case. They also cover parsing Wine registry uninstall
 * entries, mapping Windows paths into a prefix, parsing Steam key-value text and finding a prefix
 * from an install path. Many cases give malformed or path-escaping input and expect an empty or
 * fallback result.
 */
#include "core/sim/InstallationChecks.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/InstallationSteam.h"
#include "core/sim/InstallationWine.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

TEST(InstallationChecks, VariantFolderFromTheFirstNonEmptyLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\r\n\t \r\n   openbeta   \r\nother\r\n", "DCS.openbeta"},
        {"", "DCS"},
        {" \t\r\n\n", "DCS"},
        {"server", "DCS.server"},
        {"../../../etc\n", "DCS"}, // would leave the Saved Games folder
        {"open\\beta\n", "DCS"},
    };
    // The folder is "DCS." plus the first line that is non-empty after trimming whitespace. No
    // such line, or a line holding a path separator, falls back to plain "DCS".
    for (const auto& c : cases)
        EXPECT_EQ(VariantFolderFromText(c.text), c.expected) << c.text;
    // A line longer than one read is taken in 511-byte pieces, as the simulator's tools do.
    EXPECT_EQ(VariantFolderFromText(std::string(600, 'x')), "DCS." + std::string(511, 'x'));
}

TEST(InstallationChecks, ReadVariantFolderFindsTheFileInAnyCase) {
    test::TempDir dir;
    // With no variant file the folder is plain DCS, and the file is still found when its extension
    // is spelled in upper case.
    EXPECT_EQ(ReadVariantFolder(dir.path()), "DCS");
    test::WriteText(dir.path() / "DCS_Variant.TXT", "openbeta\n");
    EXPECT_EQ(ReadVariantFolder(dir.path()), "DCS.openbeta");
}

TEST(InstallationChecks, StripInstallLocation) {
    // Exactly one trailing separator is removed: "C:\\DCS\\/" loses the slash and keeps its
    // backslash, and empty input stays empty.
    EXPECT_EQ(StripInstallLocation("C:\\DCS\\"), "C:\\DCS");
    EXPECT_EQ(StripInstallLocation("C:\\DCS\\/"), "C:\\DCS\\");
    EXPECT_EQ(StripInstallLocation("/opt/dcs/"), "/opt/dcs");
    EXPECT_EQ(StripInstallLocation(""), "");
}

TEST(InstallationChecks, InstallAndSavedGamesFoldersIgnoringCase) {
    test::TempDir dir;
    const fs::path install = dir.path() / "i";
    // The extra arguments spell the bin folder, the executable and the config folder in other
    // letter cases, and the check still accepts them.
    test::MakeInstall(install, "Bin", "dcs.EXE", "CONFIG");
    EXPECT_TRUE(IsValidInstallPath(install));
    fs::remove(install / "Bin/dcs.EXE");
    fs::create_directory(install / "Bin/DCS.exe"); // a folder is not the program
    EXPECT_FALSE(IsValidInstallPath(install));

    const fs::path saved = dir.path() / "s";
    for (const char* sub : {"config", "LOGS", "Missions"})
        fs::create_directories(saved / sub);
    // config, LOGS and Missions alone fail, and a file named Scripts does not help. Adding
    // missionEditor makes the folder valid while Scripts is still a file.
    EXPECT_FALSE(IsValidSavedGamesFolder(saved));
    test::WriteText(saved / "Scripts", "a file, not a folder");
    EXPECT_FALSE(IsValidSavedGamesFolder(saved));
    fs::create_directories(saved / "missionEditor");
    EXPECT_TRUE(IsValidSavedGamesFolder(saved));
}

TEST(InstallationChecks, WineRegistryEntriesAndEscapes) {
    // Only direct subkeys of the Uninstall key count, so A\\Sub and the Classes key are skipped. B
    // stays an entry even though its unterminated Publisher and its hex(2) InstallLocation both
    // read as empty.
    const auto entries = ParseWineUninstallEntries(
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\A] 1\r\n"
        "\"Publisher\"=\"Eagle Dynamics\"\r\n"
        "\"InstallLocation\"=\"C:\\\\Sp\\x00e4ce \\\"q\\\"\"\r\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\A\\\\Sub] 1\n"
        "\"Publisher\"=\"Eagle Dynamics\"\n"
        "[Software\\\\Classes\\\\X] 1\n\"Publisher\"=\"Eagle Dynamics\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\B] 1\n"
        "\"Publisher\"=\"Eagle Dynam\n" // unterminated: ignored
        "\"InstallLocation\"=hex(2):43,00\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subkey, "A");
    // Escapes in the quoted value are resolved, namely doubled backslashes, escaped quotes and the
    // \x form, which lands in the result as the UTF-8 bytes shown.
    EXPECT_EQ(entries[0].installLocation, "C:\\Sp\xC3\xA4"
                                          "ce \"q\"");
    EXPECT_EQ(entries[1].subkey, "B");
    EXPECT_EQ(entries[1].publisher, "");
    EXPECT_EQ(entries[1].installLocation, "");

    // The publisher match ignores case and allows a trailing word, but rejects a shortened name.
    EXPECT_TRUE(IsSimulatorPublisher("EAGLE DYNAMICS SA"));
    EXPECT_FALSE(IsSimulatorPublisher("Eagle Dynamic"));
}

TEST(InstallationChecks, WindowsPathsMapThroughDosdevices) {
    test::TempDir dir;
    const fs::path pfx = dir.path();
    fs::create_directories(pfx / "drive_c/Games/DCS");
    fs::create_directories(pfx / "dosdevices");
    const auto c = MapWindowsPath(pfx, "c:\\games\\dcs"); // no c: link: drive_c
    ASSERT_TRUE(c.has_value());
    // Compared with SameFileName rather than equality, since the mapped path's letter case follows
    // the input.
    EXPECT_PRED2(test::SameFileName, *c, pfx / "drive_c/Games/DCS");
#ifndef _WIN32
    // Drive links are how Wine's prefixes name drives on Linux; a prefix on Windows is only
    // ever a folder read as it is (its drive C: alone maps, through drive_c).
    fs::create_directory_symlink("/", pfx / "dosdevices/z:");
    EXPECT_EQ(MapWindowsPath(pfx, "Z:\\opt\\x"), fs::path("/opt/x"));
#else
    EXPECT_EQ(MapWindowsPath(pfx, "Z:\\opt\\x"), std::nullopt);
#endif
    // An unmapped drive, a path that climbs out of its drive with "..", and a UNC path all give
    // nullopt.
    EXPECT_EQ(MapWindowsPath(pfx, "D:\\x"), std::nullopt);
    EXPECT_EQ(MapWindowsPath(pfx, "C:\\Games\\..\\..\\etc"), std::nullopt);
    EXPECT_EQ(MapWindowsPath(pfx, "\\\\server\\share"), std::nullopt);
}

TEST(InstallationChecks, SteamKeyValues) {
    const auto doc = ParseSteamKeyValues(
        "// comment\n\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"1\"\t\"/mnt/games\"\n"
        "\t\"2\" { \"path\" \"/a\\\\b \\\"c\\\"\" }\n}\n");
    // Find ignores case, so "libraryfolders" finds the key written as "LibraryFolders".
    const auto* folders = doc.Find("libraryfolders");
    ASSERT_NE(folders, nullptr);
    // Plain values and nested blocks are both children, three here in file order, and the //
    // comment line is skipped.
    ASSERT_EQ(folders->children.size(), 3u);
    EXPECT_EQ(folders->children[1].value, "/mnt/games");
    ASSERT_NE(folders->children[2].Find("path"), nullptr);
    // Quoted text resolves escaped backslashes and quotes.
    EXPECT_EQ(folders->children[2].Find("path")->value, "/a\\b \"c\"");

    const std::string braces(100, '{');
    for (const std::string& bad : {std::string("\"a\" { \"b\" "), std::string("\"a\" \"b"), std::string("}"),
                                   std::string("\"a\" }"), braces}) {
        const auto partial = ParseSteamKeyValues(bad); // must neither crash nor loop
        // Truncated text, stray closing braces and 100 unclosed braces each yield at most one
        // top-level child.
        EXPECT_LE(partial.children.size(), 1u) << bad;
    }
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "\"k\" { ";
    // A thousand nested unclosed blocks likewise give at most one child.
    EXPECT_LE(ParseSteamKeyValues(deep).children.size(), 1u);
}

TEST(InstallationChecks, ManifestFolderNameMustStayInsideTheLibrary) {
    test::TempDir dir;
    const fs::path lib = dir.path() / "lib";
    // An installdir that climbs out of steamapps/common yields no installation.
    test::WriteText(lib / "steamapps/appmanifest_223750.acf",
                    "\"AppState\" { \"installdir\" \"../../evil\" }");
    EXPECT_TRUE(FindSteamInstallations({lib}).empty());
    test::WriteText(lib / "steamapps/appmanifest_223750.acf", "\"AppState\" { \"installdir\" \"DCSWorld\" }");
    ASSERT_EQ(FindSteamInstallations({lib}).size(), 1u);
    // The prefix is compatdata/<id>/pfx in the same library, using the id from the manifest's file
    // name.
    EXPECT_EQ(FindSteamInstallations({lib})[0].prefix, lib / "steamapps/compatdata/223750/pfx");
}

TEST(InstallationChecks, PrefixOfAPath) {
    // A path inside drive_c maps to the folder above drive_c. A path under steamapps/common maps
    // to that library's compatdata prefix, and any other path has no prefix.
    EXPECT_EQ(PrefixOfPath("/h/Games/x/drive_c/Program Files/DCS"), fs::path("/h/Games/x"));
    EXPECT_EQ(PrefixOfPath("/mnt/lib/steamapps/common/DCSWorld"),
              fs::path("/mnt/lib/steamapps/compatdata/223750/pfx"));
    EXPECT_EQ(PrefixOfPath("/opt/dcs"), std::nullopt);
}

} // namespace
} // namespace vantrel
