// Each launcher's own folder layout, with the simulator's process started the way that launcher
// starts it: discovery lists the installation once and the running process matches it.
#include "core/sim/InstallationDiscovery.h"

#include "InstallationFixture.h"
#include "TestSupport.h"
#include "core/sim/SameInstallation.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/linux/ProcProcessTable.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using test::MakeInstall;
using test::MakeSavedGames;
using test::WriteText;

// What a layout leaves behind, and how its launcher starts the simulator.
struct Launch {
    // The installPath discovery must report: it keeps the spelling the launcher uses, so for a
    // library reached through a link it is the link's path, not the real folder under disk2.
    fs::path shownInstallPath; // as the pilot knows it
    InstallationLauncher launcher;
    // Compared with the entry's source: kSourceStandalone for every prefix-based layout,
    // kSourceSteam for Steam libraries, kSourceManual for a folder added by hand.
    int32_t source;
    // When this starts with '/', Simulator executes that very file; otherwise /bin/sleep runs with
    // this text as its argv[0].
    std::string argv0;                     // a Windows path, or the Unix path executed
    std::map<std::string, std::string> env; // besides HOME
    // The expected savedGamesRoot is the "Saved Games" folder itself, one level above the DCS
    // folder that MakeSavedGames fills.
    fs::path savedGamesRoot;
};

// Relative to a prefix: MakePrefixWithInstaller places the installation here, under drive_c, which
// is the C: folder the registry entry names.
constexpr const char* kProgramFiles = "drive_c/Program Files/Eagle Dynamics/DCS World";
// The argv[0] of a prefix-based launch; it can only be tied to a folder on disk by resolving C:
// through the prefix's dosdevices/c: link.
constexpr const char* kWindowsExe = "C:\\Program Files\\Eagle Dynamics\\DCS World\\bin\\DCS.exe";

std::string Windows(const fs::path& unixPath) {
    std::string out = "Z:";
    for (char c : unixPath.string())
        out.push_back(c == '/' ? '\\' : c);
    return out;
}

// A prefix as wine makes it: C: and Z: drives, the installer's uninstall entry.
void MakePrefixWithInstaller(const fs::path& pfx, const std::string& user) {
    // The registry text puts the doubled backslashes into the file, so the entry's InstallLocation
    // reads as the C: path of kProgramFiles.
    WriteText(pfx / "system.reg",
              "WINE REGISTRY Version 2\n\n"
              "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\DCS World_is1] 1700000001\n"
              "\"InstallLocation\"=\"C:\\\\Program Files\\\\Eagle Dynamics\\\\DCS World\\\\\"\n"
              "\"Publisher\"=\"Eagle Dynamics SA\"\n");
    fs::create_directories(pfx / "dosdevices");
    // The c: target is relative, so it resolves from dosdevices to this prefix's drive_c; z:
    // points at the file system root, absolutely.
    fs::create_directory_symlink("../drive_c", pfx / "dosdevices/c:");
    fs::create_directory_symlink("/", pfx / "dosdevices/z:");
    MakeInstall(pfx / kProgramFiles);
    // WineLaunch always expects the user "pilot", so every caller passes that name.
    MakeSavedGames(pfx / "drive_c/users" / user / "Saved Games/DCS");
}

// Every prefix-based layout shares the same argv[0] and standalone source and differs only in its
// launcher and prefix folder; with prefixInEnvironment false, WINEPREFIX is left out of the
// started process's environment.
Launch WineLaunch(const fs::path& pfx, InstallationLauncher launcher, bool prefixInEnvironment = true) {
    Launch l{pfx / kProgramFiles, launcher, kSourceStandalone, kWindowsExe, {}, pfx / "drive_c/users/pilot/Saved Games"};
    if (prefixInEnvironment) l.env["WINEPREFIX"] = pfx.string();
    return l;
}

// A Steam library holding the simulator and its Proton prefix (C: and Z: drives).
void MakeSteamLibrary(const fs::path& lib) {
    // The manifest's installdir names the folder under steamapps/common that MakeInstall fills
    // next.
    WriteText(lib / "steamapps/appmanifest_223750.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"223750\"\n\t\"installdir\"\t\t\"DCSWorld\"\n}\n");
    MakeInstall(lib / "steamapps/common/DCSWorld");
    // The prefix sits under compatdata, in a folder named with the same number as the manifest;
    // its system.reg holds only the header, with no uninstall entry, and its user is steamuser.
    const fs::path pfx = lib / "steamapps/compatdata/223750/pfx";
    WriteText(pfx / "system.reg", "WINE REGISTRY Version 2\n");
    fs::create_directories(pfx / "dosdevices");
    fs::create_directory_symlink("../drive_c", pfx / "dosdevices/c:");
    fs::create_directory_symlink("/", pfx / "dosdevices/z:");
    MakeSavedGames(pfx / "drive_c/users/steamuser/Saved Games/DCS");
}

// Writes one numbered entry per library, in the order given, with each path spelled as given, so a
// link stays a link in the file.
void WriteLibraryFolders(const fs::path& root, const std::vector<fs::path>& libraries) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (size_t i = 0; i < libraries.size(); ++i)
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i].string() + "\"\n\t}\n";
    WriteText(root / "steamapps/libraryfolders.vdf", text + "}\n");
}

// Proton starts the game by its Z: path under the library as Steam names it.
Launch ProtonLaunch(const fs::path& namedLibrary) {
    // Both paths are built from the library as it is named, so a link-spelled library gives
    // link-spelled expectations and a Z: argv[0] through the link.
    const fs::path install = namedLibrary / "steamapps/common/DCSWorld";
    const fs::path pfx = namedLibrary / "steamapps/compatdata/223750/pfx";
    return {install, InstallationLauncher::Steam, kSourceSteam, Windows(install / "bin/DCS.exe"),
            {{"WINEPREFIX", pfx.string()}}, pfx / "drive_c/users/steamuser/Saved Games"};
}

// Native Steam: the real folder in ~/.local/share/Steam, ~/.steam/steam and ~/.steam/root
// absolute links to it, its library file naming the real path.
void MakeNativeSteamRoot(const fs::path& home, const std::vector<fs::path>& extraLibraries = {}) {
    // The real Steam folder; the two ~/.steam links made below are absolute, so discovery can
    // reach one library by three spellings and must still list it once.
    const fs::path root = home / ".local/share/Steam";
    fs::create_directories(root / "steamapps");
    fs::create_directories(home / ".steam");
    fs::create_directory_symlink(root, home / ".steam/steam");
    fs::create_directory_symlink(root, home / ".steam/root");
    // The root is always entry 0, and any extra libraries follow in the order given.
    std::vector<fs::path> libraries{root};
    libraries.insert(libraries.end(), extraLibraries.begin(), extraLibraries.end());
    WriteLibraryFolders(root, libraries);
}

// make builds one layout under the given home, may write to the settings store, and returns what
// discovery and the running process should show.
struct LayoutCase {
    const char* name;
    std::function<Launch(const fs::path& home, SettingsStore& settings)> make;
};

// Built once on first call; the lambdas capture nothing, so the shared list holds no state between
// cases.
const std::vector<LayoutCase>& Layouts() {
    using enum InstallationLauncher;
    static const std::vector<LayoutCase> cases = {
        {"native Steam, default library",
         [](const fs::path& home, SettingsStore&) {
             MakeNativeSteamRoot(home);
             MakeSteamLibrary(home / ".local/share/Steam");
             return ProtonLaunch(home / ".local/share/Steam");
         }},
        {"native Steam, second library reached through a link",
         [](const fs::path& home, SettingsStore&) {
             // The real folder sits under disk2, home/SteamLibrary links to it, the library file
             // names only the link, and the files are written through the real path.
             fs::create_directories(home / "disk2/SteamLibrary");
             fs::create_directory_symlink(home / "disk2/SteamLibrary", home / "SteamLibrary");
             MakeNativeSteamRoot(home, {home / "SteamLibrary"});
             MakeSteamLibrary(home / "disk2/SteamLibrary");
             return ProtonLaunch(home / "SteamLibrary");
         }},
        {"Flatpak Steam",
         [](const fs::path& home, SettingsStore&) {
             // A root under .var/app with no ~/.steam links; its library file lists the root
             // itself as entry 0.
             const fs::path root = home / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
             fs::create_directories(root / "steamapps");
             WriteLibraryFolders(root, {root});
             MakeSteamLibrary(root);
             return ProtonLaunch(root);
         }},
        {"Lutris",
         [](const fs::path& home, SettingsStore&) {
             // The game file gives the executable relative to the prefix and the prefix as an
             // absolute path.
             WriteText(home / ".config/lutris/games/dcs-world-1700000000.yml",
                       "game:\n  exe: drive_c/Program Files/Eagle Dynamics/DCS World/bin/DCS.exe\n"
                       "  prefix: " + (home / "Games/dcs-world").string() + "\nwine:\n  version: lutris-GE\n");
             MakePrefixWithInstaller(home / "Games/dcs-world", "pilot");
             return WineLaunch(home / "Games/dcs-world", Lutris);
         }},
        {"Bottles from Flathub",
         [](const fs::path& home, SettingsStore&) {
             const fs::path pfx = home / ".var/app/com.usebottles.bottles/data/bottles/bottles/DCS-World";
             MakePrefixWithInstaller(pfx, "pilot");
             return WineLaunch(pfx, Bottles);
         }},
        {"Bottles, native package",
         [](const fs::path& home, SettingsStore&) {
             // The bottle folder here happens to be named "Games".
             const fs::path pfx = home / ".local/share/bottles/bottles/Games";
             MakePrefixWithInstaller(pfx, "pilot");
             return WineLaunch(pfx, Bottles);
         }},
        {"Heroic, its default prefix folder",
         [](const fs::path& home, SettingsStore&) {
             const fs::path pfx = home / "Games/Heroic/Prefixes/default/DCS World";
             MakePrefixWithInstaller(pfx, "pilot");
             return WineLaunch(pfx, Heroic);
         }},
        {"Heroic, a prefix its game configuration names",
         [](const fs::path& home, SettingsStore&) {
             // A prefix outside any default folder, named only by winePrefix in the game
             // configuration; the same id serves as the file name and as the top-level JSON key.
             const fs::path pfx = home / "wine/dcs";
             WriteText(home / ".config/heroic/GamesConfig/aB3dCs.json",
                       "{\n  \"aB3dCs\": {\n    \"autoInstallDxvk\": true,\n    \"winePrefix\": \"" +
                           pfx.string() + "\",\n    \"wineVersion\": {\"type\": \"proton\"}\n  }\n}\n");
             MakePrefixWithInstaller(pfx, "pilot");
             return WineLaunch(pfx, Heroic);
         }},
        {"plain Wine, no WINEPREFIX in the environment",
         [](const fs::path& home, SettingsStore&) {
             // The ~/.wine prefix, started without WINEPREFIX.
             MakePrefixWithInstaller(home / ".wine", "pilot");
             return WineLaunch(home / ".wine", Wine, false);
         }},
        {"a folder added by hand, run through a link by its Unix path",
         [](const fs::path& home, SettingsStore& settings) {
             // The files live under disks/sims, while settings store the path through the sims
             // link.
             MakeInstall(home / "disks/sims/DCS");
             fs::create_directory_symlink(home / "disks/sims", home / "sims");
             settings.WriteString("ManualPath", "1700000000", (home / "sims/DCS").string());
             // The launched file is a real program, so that the kernel starts it by that path.
             fs::copy_file("/bin/sleep", home / "disks/sims/DCS/bin/DCS.exe", fs::copy_options::overwrite_existing);
             // argv[0] is the Unix path through the link, so this process is executed directly
             // rather than shown as a Windows path.
             Launch l{home / "sims/DCS", Manual, kSourceManual, (home / "sims/DCS/bin/DCS.exe").string(), {},
                      home / ".wine/drive_c/users/pilot/Saved Games"};
             return l;
         }},
    };
    return cases;
}

// A real process with the given argv[0] and environment; Windows paths run /bin/sleep as wine
// runs its programs, presenting the Windows path.
class Simulator {
public:
    // Starts the process with argv {argv0, "30"}, so the sleep outlives the checks, and with an
    // environment holding only HOME and the launch's variables, none inherited from the test.
    Simulator(const Launch& l, const fs::path& home) {
        std::string argv0 = l.argv0;
        std::string seconds = "30";
        // argv and envp point into the local strings, which stay alive until posix_spawn returns.
        char* argv[] = {argv0.data(), seconds.data(), nullptr};
        std::vector<std::string> env{"HOME=" + home.string()};
        for (const auto& [k, v] : l.env)
            env.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // A '/' at the start means a real Unix path to execute; anything else is a Windows path
        // shown through /bin/sleep.
        const std::string program = l.argv0.front() == '/' ? l.argv0 : "/bin/sleep";
        // On failure pid_ stays -1, so Started() is false and the destructor does nothing.
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    }
    // Kills and then reaps the child, so no zombie outlives the case.
    ~Simulator() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::uint32_t Pid() const { return static_cast<std::uint32_t>(pid_); }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The process's name once it has executed (a spawned child shows the test's own until then).
std::string NameOnceExecuted(const ProcessTable& table, std::uint32_t pid) {
    // Polls at most 500 times, 10 ms apart (about 5 s), until the pid is listed under the name
    // DCS.exe; it returns an empty name if that never happens.
    for (int i = 0; i < 500; ++i) {
        for (const auto& p : table.List())
            if (p.pid == pid && p.name == "DCS.exe") return p.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(LauncherLayouts, EachFindsItsInstallationOnceAndMatchesItsRunningSimulator) {
    MonitorInfo primary;
    primary.monitorRect = {0, 0, 1920, 1080};
    primary.primary = 1;
    linux_platform::ProcProcessTable table;
    for (const auto& c : Layouts()) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Canonical, so that home itself holds no link and paths built from it can be compared
        // exactly with what discovery reports.
        const fs::path home = fs::canonical(dir.path());
        MemorySettingsStore settings;
        const Launch launch = c.make(home, settings);
        DiscoveryEnvironment env;
        env.home = home;
        env.userName = "pilot";
        // A fixed clock, so that anything discovery derives from the time is the same on each run.
        env.now = [] { return uint64_t{1700000100}; };
        CDCSFrameAndPosition list({primary}, settings, env);
        // Exactly one entry: every link and alias of one installation must collapse into a single
        // listing.
        ASSERT_EQ(list.DiscoverInstallations(true), 1);
        const InstallationEntry& e = list.GetInstallation(0);
        EXPECT_EQ(e.installPath, launch.shownInstallPath);
        EXPECT_EQ(e.launcher, launch.launcher);
        EXPECT_EQ(e.source, launch.source);
        EXPECT_EQ(e.savedGamesRoot, launch.savedGamesRoot);

        Simulator simulator(launch, home);
        ASSERT_TRUE(simulator.Started());
        ASSERT_EQ(NameOnceExecuted(table, simulator.Pid()), "DCS.exe");
        // The running process's executable path, which may be spelled differently from the listed
        // one, so the two are compared with SameInstallation rather than ==.
        const fs::path running = table.ExecutablePath(simulator.Pid());
        ASSERT_FALSE(running.empty());
        EXPECT_TRUE(SameInstallation(e.executablePath, running)) << e.executablePath << " vs " << running;
        // Seeing it run adds nothing: it is the listed installation.
        EXPECT_FALSE(list.AddManualInstallation(running));
        EXPECT_EQ(list.InstallationCount(), 1);
    }
}

TEST(SameInstallation, ComparesWhereThePathsReallyLead) {
    test::TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    MakeInstall(base / "real/DCS World");
    MakeInstall(base / "other/DCS World");
    // chain leads to real by way of link, direct leads to the installation folder itself, and
    // hard.exe shares the executable's file.
    fs::create_directory_symlink(base / "real", base / "link");
    fs::create_directory_symlink(base / "link", base / "chain");
    fs::create_directory_symlink(base / "real/DCS World", base / "direct");
    fs::create_hard_link(base / "real/DCS World/bin/DCS.exe", base / "hard.exe");
    struct Case {
        fs::path a;
        fs::path b;
        bool same;
    };
    const Case cases[] = {
        {base / "real/DCS World", base / "link/DCS World", true},
        {base / "real/DCS World", base / "chain/DCS World/", true},
        {base / "direct", base / "link/./x/../DCS World", true},
        {base / "real/DCS World/bin/DCS.exe", base / "chain/DCS World/bin/DCS.exe", true},
        {base / "real/DCS World/bin/DCS.exe", base / "hard.exe", true},
        {base / "real/DCS World", base / "other/DCS World", false},
        {base / "real/DCS World/bin/DCS.exe", base / "other/DCS World/bin/DCS.exe", false},
        // A folder that no longer exists compares by its text as the installer does, through links.
        {base / "gone/DCS World", base / "gone/dcsworld", true},
        {base / "link/Gone Folder", base / "real/gonefolder", true},
        {base / "gone/DCS World", base / "real/DCS World", false},
        {fs::path(), fs::path(), false},
    };
    // Each pair is checked in both orders, so the relation has to be symmetric.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.string() + " | " + c.b.string());
        EXPECT_EQ(SameInstallation(c.a, c.b), c.same);
        EXPECT_EQ(SameInstallation(c.b, c.a), c.same);
    }
}

} // namespace
} // namespace vantrel
