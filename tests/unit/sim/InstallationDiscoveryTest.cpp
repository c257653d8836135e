/*
 * Drives CDCSFrameAndPosition's discovery over fake home folders built by the Discovery fixture: a
 * Steam library with a Proton prefix, a Wine prefix found through its registry, and manual paths
 * held in a MemorySettingsStore. The tests check what each InstallationEntry resolves to: its
 * source, install, variant, Saved Games, options and monitor-setup paths, and loaded layout. They
 * also check that one folder reached by several routes or spellings is listed once, and how the
 * stored ManualPath settings are kept, added and pruned. Discovery runs at most once per list, and
 * only when asked with true.
 */
#include "core/sim/InstallationDiscovery.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/base/PathText.h"
#include "core/layout/LayoutFile.h"
#include "platform/fake/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using test::MakeInstall;
using test::MakeSavedGames;
using test::WriteText;

// A single 1920 x 1080 primary monitor; with it and no layout file, an entry's MFCD area is {1494,
// 0, 1920, 922}.
MonitorInfo Primary1080() {
    MonitorInfo m;
    m.monitorRect = {0, 0, 1920, 1080};
    m.primary = 1;
    return m;
}

// A path as Steam writes it in its files: backslashes (Windows) escaped.
std::string VdfText(const fs::path& path) {
    std::string out;
    // Each backslash is doubled so that a Windows path reads back from the VDF text as itself,
    // while a Linux path passes through unchanged.
    for (const char ch : Utf8FromPath(path)) {
        if (ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

class Discovery : public ::testing::Test {
protected:
    DiscoveryEnvironment Env() {
        DiscoveryEnvironment env;
        env.home = home.path();
        env.userName = "pilot";
        // The clock is read through this, so a test could change clock between calls and the list
        // would see the new value.
        env.now = [this] { return clock; };
        return env;
    }
    // Each call builds a new list over the same settings store, as a fresh program start would.
    CDCSFrameAndPosition Make() { return CDCSFrameAndPosition({Primary1080()}, settings, Env()); }

    // Steam in ~/.local/share/Steam (with the ~/.steam/steam link), the simulator in a second
    // library that libraryfolders.vdf names.
    fs::path MakeSteamProton() {
        const fs::path root = home.path() / ".local/share/Steam";
        const fs::path lib = home.path() / "games/SteamLibrary";
        fs::create_directories(root / "steamapps");
#ifndef _WIN32
        // Linux's Steam keeps ~/.steam/steam as a link to its folder: still one installation.
        // (mingw cannot make links; the Windows form finds the same installation without it.)
        fs::create_directories(home.path() / ".steam");
        fs::create_directory_symlink(root, home.path() / ".steam/steam");
#endif
        // The VDF lists the Steam root as library 0 and the second library as 1, and only library
        // 1 lists the app id under "apps".
        WriteText(root / "steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + VdfText(root) +
                      "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + VdfText(lib) +
                      "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"223750\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
        // The manifest's installdir names the folder under steamapps/common.
        WriteText(lib / "steamapps/appmanifest_223750.acf",
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"223750\"\n\t\"name\"\t\t\"DCS World Steam Edition\"\n"
                  "\t\"installdir\"\t\t\"DCSWorld\"\n}\n");
        MakeInstall(lib / "steamapps/common/DCSWorld");
        // The Proton prefix sits in compatdata under the same id, with a system.reg and the
        // steamuser profile's Saved Games.
        const fs::path pfx = lib / "steamapps/compatdata/223750/pfx";
        WriteText(pfx / "system.reg", "WINE REGISTRY Version 2\n");
        MakeSavedGames(pfx / "drive_c/users/steamuser/Saved Games/DCS");
        return lib;
    }

    // A Lutris prefix under ~/Games with the installer's uninstall entry; the folders on disk
    // are spelled in another letter case than the registry has them.
    fs::path MakeLutrisWine() {
        const fs::path pfx = home.path() / "Games/dcs-world";
        // Three uninstall entries: one with another publisher, the simulator's, and an old one
        // whose C:\\Gone folder does not exist. Only the second should lead to an installation.
        WriteText(
            pfx / "system.reg",
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\7-Zip] 1700000000\n"
            "\"InstallLocation\"=\"C:\\\\Program Files\\\\7-Zip\\\\\"\n\"Publisher\"=\"Igor Pavlov\"\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\DCS World_is1] 1700000001\n"
            "#time=1da0c0c0c0c0c0c\n\"DisplayName\"=\"DCS World\"\n"
            "\"InstallLocation\"=\"C:\\\\Program Files\\\\Eagle Dynamics\\\\DCS World\\\\\"\n"
            "\"Publisher\"=\"Eagle Dynamics SA\"\n\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Old DCS] 1700000002\n"
            "\"InstallLocation\"=\"C:\\\\Gone\"\n\"Publisher\"=\"Eagle Dynamics\"\n");
        fs::create_directories(pfx / "dosdevices");
#ifndef _WIN32
        // Wine's drive link on Linux; on Windows the prefix is a plain folder whose C: maps
        // through drive_c, as for a prefix without the link.
        fs::create_directory_symlink("../drive_c", pfx / "dosdevices/c:");
#endif
        // On disk the folder is spelled in lower case where the registry capitalises it, and BIN,
        // dcs.exe and config differ again.
        const fs::path install = pfx / "drive_c/Program Files/eagle dynamics/DCS World";
        MakeInstall(install, "BIN", "dcs.exe", "config");
        // The variant file makes the options and Saved Games paths use DCS.openbeta.
        WriteText(install / "dcs_variant.txt", "openbeta\n");
        MakeSavedGames(pfx / "drive_c/users/pilot/Saved Games/DCS.openbeta");
        return install;
    }

    test::TempDir home;
    MemorySettingsStore settings;
    // The start value the clock returns; manual additions use it for their setting names.
    uint64_t clock = 1700000000;
};

TEST_F(Discovery, FindsASteamProtonInstallationOnceWithItsPrefix) {
    const fs::path lib = MakeSteamProton();
    auto list = Make();
    // The Steam root is reachable both directly and through ~/.steam/steam, yet a single entry
    // results.
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    const auto& e = list.GetInstallation(0);
    EXPECT_EQ(e.source, kSourceSteam);
    EXPECT_EQ(e.installPath, lib / "steamapps/common/DCSWorld");
    EXPECT_EQ(e.variantFolder, "DCS");
    // Saved Games comes from the prefix's steamuser profile, and the options path adds the variant
    // folder and Config/options.lua.
    const fs::path saved = lib / "steamapps/compatdata/223750/pfx/drive_c/users/steamuser/Saved Games";
    EXPECT_EQ(e.savedGamesRoot, saved);
    EXPECT_EQ(e.optionsPath, saved / "DCS/Config/options.lua");
    EXPECT_EQ(e.executablePath, e.installPath / "bin/DCS.exe");
    // The monitor-setup script and the layout file share one stem in the install's
    // Config/MonitorSetup.
    EXPECT_EQ(e.monitorSetupPath, e.installPath / "Config/MonitorSetup/Sondrel.Mon.lua");
    EXPECT_EQ(e.layoutFilePath, e.installPath / "Config/MonitorSetup/Sondrel.Mon.dat");
    // With no layout file present, the MFCD area is the default for the 1080p monitor.
    EXPECT_EQ(e.layout.frames.screenMfcd, (RectF{1494, 0, 1920, 922}));
}

TEST_F(Discovery, FindsAWineInstallationThroughItsUninstallEntry) {
    const fs::path install = MakeLutrisWine();
    auto list = Make();
    // Of the three registry entries only one is listed, because one has another publisher and the
    // other's folder is missing.
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    const auto& e = list.GetInstallation(0);
    EXPECT_EQ(e.source, kSourceStandalone);
    // SameFileName allows the found path's letter case to differ from the spelling MakeInstall
    // used.
    EXPECT_PRED2(test::SameFileName, e.installPath, install);
    EXPECT_EQ(e.variantFolder, "DCS.openbeta");
    // Saved Games is taken from the prefix's users/pilot folder, under the fixture's user name.
    EXPECT_EQ(e.savedGamesRoot, home.path() / "Games/dcs-world/drive_c/users/pilot/Saved Games");
    EXPECT_PRED2(test::SameFileName, e.executablePath, install / "BIN/dcs.exe");
    EXPECT_PRED2(test::SameFileName, e.monitorSetupPath, install / "config/MonitorSetup/Sondrel.Mon.lua");
}

#ifndef _WIN32 // Lutris and Wine's drive links (here d:) are Linux's alone.
TEST_F(Discovery, LutrisConfigurationNamesAPrefixOutsideGames) {
    const fs::path pfx = home.path() / "prefixes/dcs";
    // The yml names its prefix with ~, pointing outside ~/Games.
    WriteText(home.path() / ".config/lutris/games/dcs-world-1700000000.yml",
              "game:\n  exe: drive_c/x.exe\n  prefix: ~/prefixes/dcs\nsystem: {}\n");
    // This key sits under Wow6432Node, its publisher is a typed str(2) value in lower case, and
    // its InstallLocation ends in a stray backslash and slash.
    WriteText(pfx / "system.reg",
              "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Steam App "
              "223750] 1\n"
              "\"Publisher\"=str(2):\"eagle dynamics\"\n\"InstallLocation\"=\"D:\\\\DCS\\\\/\"\n");
    fs::create_directories(pfx / "dosdevices");
    // The d: link maps drive D: to home/disk2.
    fs::create_directory_symlink(home.path() / "disk2", pfx / "dosdevices/d:");
    MakeInstall(home.path() / "disk2/DCS"); // registered as "D:\\DCS\\/"
    auto list = Make();
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    EXPECT_EQ(list.GetInstallation(0).source, kSourceSteam); // subkey "Steam App ..."
    // The trailing separator is trimmed and D: is resolved through the link.
    EXPECT_EQ(list.GetInstallation(0).installPath, home.path() / "disk2/DCS");
}
#endif

TEST_F(Discovery, ManualPathsAreKeptOrCleanedUp) {
    const fs::path lib = MakeSteamProton();
    const fs::path manual = home.path() / "sim/DCS World";
    MakeInstall(manual);
    // Setting 100 carries a trailing slash, and setting 101 names a folder that does not exist.
    settings.WriteString("ManualPath", "100", manual.string() + "/");
    settings.WriteString("ManualPath", "101", home.path().string() + "/nothing/here");
    // Same folder as the Steam one in other letter case and with spaces.
    settings.WriteString("ManualPath", "102", (lib / "steamapps/common/DCS World").string());
    // Setting 103 differs from the Steam folder only in letter case.
    settings.WriteString("ManualPath", "103", (lib / "steamApps/Common/dcsworld").string());
    auto list = Make();
    // The list holds Steam plus the one valid manual folder; the missing folder and both
    // respellings of the Steam folder are not listed.
    ASSERT_EQ(list.DiscoverInstallations(true), 2);
    EXPECT_EQ(list.GetInstallation(0).source, kSourceSteam);
    EXPECT_EQ(list.GetInstallation(1).source, kSourceManual);
    // The trailing slash from setting 100 is gone from the install path.
    EXPECT_EQ(list.GetInstallation(1).installPath, manual);
    // With no prefix known, Saved Games falls back to ~/.wine under the user name.
    EXPECT_EQ(list.GetInstallation(1).savedGamesRoot, home.path() / ".wine/drive_c/users/pilot/Saved Games");
    // Only setting 100 survives in the store; the dropped paths are removed from it.
    const auto kept = settings.Values("ManualPath");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first, "100");
}

TEST_F(Discovery, SourcesListInOrderSteamWineManual) {
    MakeLutrisWine();
    MakeSteamProton();
    const fs::path manual = home.path() / "sim/DCS";
    MakeInstall(manual);
    settings.WriteString("ManualPath", "1", Utf8FromPath(manual));
    auto list = Make();
    // One entry per source, ordered Steam, registry, manual, even though the Wine prefix was built
    // first.
    ASSERT_EQ(list.DiscoverInstallations(true), 3);
    const auto tiles = list.SelectorTiles();
    ASSERT_EQ(tiles.size(), 3u);
    // Captions are "Steam" for Steam, the registry entry's DisplayName for the Wine find, and
    // "Manual" for a manual path.
    EXPECT_EQ(tiles[0].caption, "Steam");
    EXPECT_EQ(tiles[1].caption, "DCS World");
    EXPECT_EQ(tiles[1].variantFolder, "DCS.openbeta");
    EXPECT_EQ(tiles[2].caption, "Manual");
    EXPECT_EQ(tiles[2].installPath, Utf8FromPath(manual));
}

TEST_F(Discovery, RunsOnlyOnceAndOnlyWhenAsked) {
    MakeSteamProton();
    auto list = Make();
    // With false the list reports its count without discovering. The first true discovers, and
    // later calls return the same count whatever their argument, ignoring the Wine prefix made in
    // between.
    EXPECT_EQ(list.DiscoverInstallations(false), 0);
    EXPECT_EQ(list.DiscoverInstallations(true), 1);
    MakeLutrisWine();
    EXPECT_EQ(list.DiscoverInstallations(true), 1);
    EXPECT_EQ(list.DiscoverInstallations(false), 1);
}

TEST_F(Discovery, NothingFoundInAnEmptyHome) {
    auto list = Make();
    EXPECT_EQ(list.DiscoverInstallations(true), 0);
}

TEST_F(Discovery, LayoutFileIsLoadedForEachEntry) {
    const fs::path lib = MakeSteamProton();
    Layout stored;
    stored.frames.screenResolution = {0, 0, 2560, 1440};
    stored.frames.screenViewport = {0, 0, 2560, 1440};
    stored.frames.screenMfcd = {2134, 0, 2560, 922};
    // Because the stored item is named LEFT_MFCD, loading the file turns the left display default
    // off, which leftMfcd 0 checks.
    stored.items.push_back({1, "LEFT_MFCD", {0, 0, 100, 100}});
    fs::create_directories(lib / "steamapps/common/DCSWorld/Config/MonitorSetup");
    // The layout file is placed where discovery reads it, beside the monitor-setup script.
    ASSERT_TRUE(
        SaveLayoutFile(lib / "steamapps/common/DCSWorld/Config/MonitorSetup/Sondrel.Mon.dat", stored));
    auto list = Make();
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    EXPECT_EQ(list.GetInstallation(0).layout.frames.screenMfcd, stored.frames.screenMfcd);
    EXPECT_EQ(list.GetInstallation(0).layout.defaults.leftMfcd, 0);
}

// A folder under a non-ASCII name (a Windows user "Müller", a Cyrillic folder) is found from its
// stored UTF-8 text and stored as UTF-8 text when added.
TEST_F(Discovery, ManualInstallationUnderANonAsciiFolderIsFoundAndStoredAsUtf8) {
    // The folder is built from UTF-32 literals, while the setting holds the same path as UTF-8
    // bytes.
    const fs::path stored = home.path() / fs::path(U"M\u00fcller") / fs::path(U"\u0421\u0438\u043c") / "DCS World";
    MakeInstall(stored);
    settings.WriteString("ManualPath", "1", Utf8FromPath(home.path()) + "/M\xc3\xbcller/\xd0\xa1\xd0\xb8\xd0\xbc/DCS World");
    const fs::path added = home.path() / fs::path(U"J\u00fcrgen \u98de") / "DCS";
    MakeInstall(added);
    {
        // The inner scope ends this list before a second list is built over the same settings.
        auto list = Make();
        ASSERT_EQ(list.DiscoverInstallations(true), 1);
        EXPECT_EQ(list.GetInstallation(0).installPath, stored);
        // AddManualInstallation takes the executable, and the entry's install path is the folder
        // above bin.
        ASSERT_TRUE(list.AddManualInstallation(added / "bin" / "DCS.exe"));
        EXPECT_EQ(list.GetInstallation(1).installPath, added);
    }
    const auto values = settings.Values("ManualPath");
    ASSERT_EQ(values.size(), 2u);
    // The new setting holds the non-ASCII name as UTF-8 bytes.
    EXPECT_NE(values[1].second.find("J\xc3\xbcrgen \xe9\xa3\x9e"), std::string::npos) << values[1].second;
    auto again = Make();
    // A fresh list finds both installations from the settings, in the order they were stored.
    ASSERT_EQ(again.DiscoverInstallations(true), 2);
    EXPECT_EQ(again.GetInstallation(0).installPath, stored);
    EXPECT_EQ(again.GetInstallation(1).installPath, added);
}

TEST_F(Discovery, AddManualInstallationOncePerFolder) {
    const fs::path install = home.path() / "sim/DCS World";
    MakeInstall(install);
    auto list = Make();
    // Relative executable paths with no valid install above them are refused.
    EXPECT_FALSE(list.AddManualInstallation("DCS.exe"));
    EXPECT_FALSE(list.AddManualInstallation("bin/DCS.exe"));
    ASSERT_TRUE(list.AddManualInstallation((install / "bin/DCS.exe").string()));
    // A respelling of the folder, in lower case and without the space, is refused as well, leaving
    // one entry.
    EXPECT_FALSE(list.AddManualInstallation((home.path() / "sim/dcsworld/bin/DCS.exe").string()));
    ASSERT_EQ(list.InstallationCount(), 1);
    EXPECT_EQ(list.GetInstallation(0).source, kSourceManual);
    EXPECT_EQ(list.GetInstallation(0).installPath, install);
    // A manual entry gets a layout at once, sized to the primary monitor.
    EXPECT_EQ(list.GetInstallation(0).layout.frames.screenResolution, (RectF{0, 0, 1920, 1080}));

    // A second folder added within the same second gets its own setting.
    const fs::path other = home.path() / "other/DCS";
    // other has no install on disk, yet adding it succeeds and stores a setting.
    ASSERT_TRUE(list.AddManualInstallation((other / "bin/DCS.exe").string()));
    const auto values = settings.Values("ManualPath");
    ASSERT_EQ(values.size(), 2u);
    // Setting names come from the clock: the first add takes 1700000000 and the second, in the
    // same second, the next number. The values are the folders without a trailing separator.
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"1700000000", install.string()}));
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"1700000001", other.string()}));

    // The next start finds the valid one again and drops the one that is not an installation.
    auto next = Make();
    // At the next start other fails validation, so it is missing from the list and removed from
    // the settings.
    ASSERT_EQ(next.DiscoverInstallations(true), 1);
    EXPECT_EQ(next.GetInstallation(0).installPath, install);
    EXPECT_EQ(settings.Values("ManualPath").size(), 1u);
}

#ifdef _WIN32
// Windows' form: the simulator moved to another disk, a folder link left where the registry names
// it; the running simulator's path is the real one.
TEST_F(Discovery, OneInstallationThroughLinksIsListedOnce) {
    const fs::path real = home.path() / "disk2/DCS World";
    MakeInstall(real);
    fs::create_directories(home.path() / "Eagle Dynamics");
    const fs::path linked = home.path() / "Eagle Dynamics/DCS World";
    // A directory link to real is made where the registry will say the simulator is.
    VANTREL_MAKE_SYMLINK(real, linked, true);
    DiscoveryEnvironment env = Env();
    // The registry source returns the linked path, and the native Saved Games folder is set for
    // the Windows form.
    env.registryInstallations = [linked] { return std::vector<fs::path>{linked}; };
    env.nativeSavedGames = home.path() / "Saved Games";

    CDCSFrameAndPosition list({Primary1080()}, settings, env);
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    // Adding the real folder by hand is refused as the same installation.
    EXPECT_FALSE(list.AddManualInstallation(real / "bin/DCS.exe"));
    EXPECT_EQ(list.InstallationCount(), 1);

    // A manual path stored as the real folder is dropped as well.
    settings.WriteString("ManualPath", "1", Utf8FromPath(real));
    CDCSFrameAndPosition next({Primary1080()}, settings, env);
    ASSERT_EQ(next.DiscoverInstallations(true), 1);
    // The stored real path is pruned at discovery.
    EXPECT_TRUE(settings.Values("ManualPath").empty());
}
#else
TEST_F(Discovery, OneInstallationThroughLinksIsListedOnce) {
    // Steam reached only through ~/.steam/steam; the running simulator's path is canonical.
    const fs::path real = home.path() / "disks/steam-real";
    fs::create_directories(real / "steamapps");
    fs::create_directories(home.path() / ".steam");
    fs::create_directory_symlink(real, home.path() / ".steam/steam");
    WriteText(real / "steamapps/appmanifest_223750.acf", "\"AppState\" { \"installdir\" \"DCSWorld\" }");
    MakeInstall(real / "steamapps/common/DCSWorld");
    WriteText(real / "steamapps/compatdata/223750/pfx/system.reg", "WINE REGISTRY Version 2\n");
    // The canonical path of the real Steam folder differs from the path reached through the link.
    const std::string canonicalExe = (fs::canonical(real) / "steamapps/common/DCSWorld/bin/DCS.exe").string();

    auto list = Make();
    // The installation is found through the ~/.steam/steam link.
    ASSERT_EQ(list.DiscoverInstallations(true), 1);
    EXPECT_EQ(list.GetInstallation(0).source, kSourceSteam);
    // The same executable given by its canonical path is refused.
    EXPECT_FALSE(list.AddManualInstallation(canonicalExe));
    EXPECT_EQ(list.InstallationCount(), 1);

    // A manual path stored by an earlier version in its canonical form is dropped as well.
    settings.WriteString("ManualPath", "1", fs::path(canonicalExe).parent_path().parent_path().string());
    // The stored value is the install folder, two levels above the executable, and the next
    // discovery prunes it as a duplicate of the Steam entry.
    auto next = Make();
    ASSERT_EQ(next.DiscoverInstallations(true), 1);
    EXPECT_TRUE(settings.Values("ManualPath").empty());
}
#endif

TEST_F(Discovery, ManualInstallationTakesSavedGamesFromItsPrefix) {
    // The simulator on another disk (Wine's D: drive), run in a prefix of its own.
    const fs::path install = home.path() / "mnt/games/DCS World";
    MakeInstall(install);
    // A separate prefix with its own Saved Games, away from ~/.wine.
    const fs::path pfx = home.path() / "prefixes/dcs";
    WriteText(pfx / "system.reg", "WINE REGISTRY Version 2\n");
    MakeSavedGames(pfx / "drive_c/users/pilot/Saved Games/DCS");
    struct Case {
        const char* what;
        std::optional<fs::path> prefix;
        fs::path savedGamesRoot;
    };
    // With the prefix passed in, Saved Games comes from that prefix; without it, Saved Games comes
    // from ~/.wine under the user name.
    const std::vector<Case> cases = {
        {"the process's prefix", pfx, pfx / "drive_c/users/pilot/Saved Games"},
        {"no prefix known", std::nullopt, home.path() / ".wine/drive_c/users/pilot/Saved Games"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store for each case, so each case's setting stands alone.
        MemorySettingsStore fresh;
        CDCSFrameAndPosition list({Primary1080()}, fresh, Env());
        // The optional second argument gives the prefix that the executable runs in.
        ASSERT_TRUE(list.AddManualInstallation((install / "bin/DCS.exe").string(), c.prefix));
        EXPECT_EQ(list.GetInstallation(0).savedGamesRoot, c.savedGamesRoot);
        // The next start knows the prefix too.
        CDCSFrameAndPosition next({Primary1080()}, fresh, Env());
        // Discovery from the stored setting alone gives the same Saved Games root in both cases.
        ASSERT_EQ(next.DiscoverInstallations(true), 1);
        EXPECT_EQ(next.GetInstallation(0).savedGamesRoot, c.savedGamesRoot);
    }
}

} // namespace
} // namespace vantrel
