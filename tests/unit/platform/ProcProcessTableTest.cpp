/*
 * Tests ProcProcessTable, which reads a proc tree to list processes by name. It also maps a Wine
 * process's Windows path into a file under its prefix. The Windows path helpers and the name
 * lookups built on the table are tested too. The fixture writes a proc tree with Wine processes
 * whose prefix comes from WINEPREFIX or from HOME/.wine, plain programs, entries whose reads fail,
 * and non-process entries such as self and uptime. The last test spawns a real process that shows
 * a Windows path as argv0 and finds it in the live /proc.
 */
#include "platform/linux/ProcProcessTable.h"

#include "TestSupport.h"
#include "core/sim/InstallationWine.h"
#include "core/sim/ProcessLookup.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel::linux_platform {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A Wine prefix whose C: drive holds the file at the Windows path given.
fs::path MakePrefix(const fs::path& root, const std::string& relativeFile) {
    // The relative link dosdevices/c: → ../drive_c is the layout the table follows to map C:. The
    // returned path is canonical, so comparisons match fully resolved paths.
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "drive_c");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    WriteBytes(root / "drive_c" / relativeFile, "MZ");
    return fs::canonical(root);
}

struct FakeProcess {
    std::uint32_t pid;
    // Lengths are given explicitly because the literals hold NULs. "/sbin/init\0splash" is 10 + 1
    // + 6 = 17 bytes.
    std::string cmdline; // NUL-separated
    std::string environ;
    std::string exe; // link target; none when empty
    std::string comm;
};

class ProcTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = MakePrefix(dir.path() / "pfx", "Games/DCS World/bin/DCS.exe");
        home = dir.path() / "home";
        MakePrefix(home / ".wine", "Games/DCS World/bin/DCS_updater.exe");
        const std::string winePrefix = "WINEPREFIX=" + prefix.string();
        const std::string homeVar = "HOME=" + home.string();
        const FakeProcess processes[] = {
            {1, std::string("/sbin/init\0splash", 17), "", "/usr/lib/systemd/systemd", "systemd\n"},
            {2, "", "", "", "kthreadd\n"},
            {1234, std::string("C:\\Games\\DCS World\\bin\\DCS.exe\0--force_enable_VR", 48),
             std::string("LANG=C\0", 7) + winePrefix + '\0', "/usr/bin/wine64-preloader", "DCS.exe\n"},
            {1300, std::string("c:\\GAMES\\dcs world\\BIN\\DCS_updater.exe\0", 39), homeVar + '\0',
             "/usr/bin/wine64-preloader", "DCS_updater.exe\n"},
            {1400, std::string("python3\0tool.py\0", 16), "", "/usr/bin/python3.11 (deleted)", "python3\n"},
            {1500, std::string("C:\\..\\..\\etc\\passwd", 20), winePrefix + '\0', "", "x\n"},
            {900, std::string("Z:\\opt\\Tool.exe", 16), "", "", "Tool.exe\n"},
        };
        for (const auto& p : processes) {
            const fs::path pd = dir.path() / "proc" / std::to_string(p.pid);
            WriteBytes(pd / "cmdline", p.cmdline);
            WriteBytes(pd / "environ", p.environ);
            WriteBytes(pd / "comm", p.comm);
            if (!p.exe.empty()) fs::create_symlink(p.exe, pd / "exe");
        }
        // Reads that fail, as they do for a process that ends while it is being read.
        fs::create_directories(dir.path() / "proc" / "1600" / "cmdline");
        WriteBytes(dir.path() / "proc" / "1600" / "comm", "ghost\n");
        for (const char* file : {"cmdline", "comm"})
            fs::create_directories(dir.path() / "proc" / "1700" / file);
        WriteBytes(dir.path() / "proc" / "1800" / "cmdline", std::string("C:\\x\\Gone.exe", 13));
        fs::create_directories(dir.path() / "proc" / "1800" / "environ");
        WriteBytes(dir.path() / "proc" / "self" / "comm", "not a process\n");
        WriteBytes(dir.path() / "proc" / "uptime", "1.0 1.0\n");
    }

    TempDir dir;
    fs::path prefix;
    fs::path home;
};

TEST_F(ProcTreeTest, ListsProcessesByWindowsOrExecutableName) {
    // The table reads the written tree instead of the live /proc.
    ProcProcessTable table(dir.path() / "proc");
    std::vector<std::pair<std::uint32_t, std::string>> listed;
    for (const auto& p : table.List())
        listed.emplace_back(p.pid, p.name);
    // Entries are listed in ascending numeric pid order: 900 comes before 1234. Several cases show
    // where the name comes from. For 1400, the exe link is used with " (deleted)" dropped, and for
    // 2, comm with its newline stripped. For 1600, the cmdline is unreadable, so comm is used.
    // Entry 1700 is absent, and so are self and uptime.
    const std::vector<std::pair<std::uint32_t, std::string>> expected{
        {1, "systemd"},    {2, "kthreadd"},           {900, "Tool.exe"},
        {1234, "DCS.exe"}, {1300, "DCS_updater.exe"}, {1400, "python3.11"},
        {1500, "passwd"},  {1600, "ghost"},           {1800, "Gone.exe"},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(FindProcessByName(table, "DCS.exe"), 1234u);
    // Name matching ignores letter case.
    EXPECT_EQ(FindProcessByName(table, "dcs_UPDATER.exe"), 1300u);
}

TEST_F(ProcTreeTest, PathsGoThroughTheProcessPrefix) {
    ProcProcessTable table(dir.path() / "proc");
    // The path is built from 1234's WINEPREFIX plus drive_c and the rest of its argv0.
    EXPECT_EQ(table.ExecutablePath(1234), (prefix / "drive_c/Games/DCS World/bin/DCS.exe").string());
    // Windows names are found in any letter case, as Wine finds them.
    EXPECT_EQ(table.ExecutablePath(1300),
              (fs::canonical(home / ".wine") / "drive_c/Games/DCS World/bin/DCS_updater.exe").string());
    EXPECT_EQ(table.WinePrefix(1234), prefix.string());
    // With no WINEPREFIX, HOME/.wine is used.
    EXPECT_EQ(table.WinePrefix(1300), (home / ".wine").string());
    EXPECT_EQ(table.WinePrefix(1), "");
    EXPECT_EQ(table.WinePrefix(900), "");
    EXPECT_EQ(table.ExecutablePath(1), "/usr/lib/systemd/systemd");
    EXPECT_EQ(table.ExecutablePath(1400), "/usr/bin/python3.11");
    EXPECT_EQ(table.ExecutablePath(1500), ""); // climbs out of its drive
    EXPECT_EQ(table.ExecutablePath(900), "");  // no prefix known
    EXPECT_EQ(table.ExecutablePath(2), "");
    EXPECT_EQ(table.ExecutablePath(1600), "");
    // 1800 gets no path: its environ cannot be read, so no prefix is known.
    EXPECT_EQ(table.ExecutablePath(1800), "");
    EXPECT_EQ(table.ExecutablePath(77777), "");
    EXPECT_EQ(GetProcessPathByName(table, "dcs.exe"), table.ExecutablePath(1234));
}

TEST_F(ProcTreeTest, AnotherUsersPrefixIsNotFollowed) {
    const fs::path process = dir.path() / "proc" / "1234";
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    // chown of the process folder to a uid other than root's, which is only possible as root.
    ASSERT_EQ(::chown(process.c_str(), 65534, 65534), 0);
    ProcProcessTable table(dir.path() / "proc");
    EXPECT_EQ(FindProcessByName(table, "DCS.exe"), 1234u); // still seen running
    // The name is still listed, but the prefix of a process owned by another user is not followed.
    EXPECT_EQ(table.ExecutablePath(1234), "");
}

TEST(WindowsPaths, Recognised) {
    struct Case {
        std::string path;
        bool windows;
        std::string last;
    } cases[] = {
        {"C:\\a\\DCS.exe", true, "DCS.exe"},
        {"z:/x/y.exe", true, "y.exe"},
        {"/usr/bin/sleep", false, "sleep"},
        {"sleep", false, "sleep"},
        {"\\\\server\\share\\a.exe", true, "a.exe"},
        {"1:\\x", true, "x"},
        {"", false, ""},
    };
    // UNC paths and "1:" count as Windows paths. Mapping still refuses them below, as it refuses
    // ".." and a drive the prefix lacks.
    for (const auto& c : cases) {
        EXPECT_EQ(IsWindowsPath(c.path), c.windows) << c.path;
        EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
    }
    EXPECT_EQ(MapWindowsPath("/p", "1:\\x"), std::nullopt);
    EXPECT_EQ(MapWindowsPath("/p", "\\\\server\\share\\a.exe"), std::nullopt);
    EXPECT_EQ(MapWindowsPath("/p", "D:\\x\\..\\y"), std::nullopt);
    EXPECT_EQ(MapWindowsPath("/nonexistent-prefix", "D:\\Games\\x.exe"), std::nullopt); // no such drive
}

// A real process that presents a Windows executable path as its first argument, as Wine does.
TEST(ProcProcessTable, FindsARunningWindowsProcess) {
    TempDir dir;
    const fs::path prefix = MakePrefix(dir.path() / "pfx", "Probe Sim/bin/ProbeSim.exe");
    // The pid in the name keeps any other process on the machine from matching.
    const std::string name = "ProbeSim" + std::to_string(::getpid()) + ".exe";
    std::string argv0 = "C:\\Probe Sim\\bin\\" + name;
    std::string arg1 = "30";
    std::string env = "WINEPREFIX=" + prefix.string();
    char* argv[] = {argv0.data(), arg1.data(), nullptr};
    char* envp[] = {env.data(), nullptr};
    pid_t child = -1;
    // sleep runs with only WINEPREFIX in its environment and argv0 set to a Windows path.
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, envp), 0);

    // Default construction reads the live /proc.
    ProcProcessTable table;
    std::optional<std::uint32_t> found;
    // At most 500 tries of 10 ms, about 5 s. Until exec, the child's cmdline is still the test's
    // own.
    for (int i = 0; i < 500 && !found; ++i) { // until the child has executed
        found = FindProcessByName(table, name);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(found, static_cast<std::uint32_t>(child));
    // The file carries a different name than the process claims: the path follows the drive.
    EXPECT_EQ(table.ExecutablePath(static_cast<std::uint32_t>(child)),
              (prefix / "drive_c/Probe Sim/bin" / name).string());
    // The test's own process is not a Wine process, so its path is its resolved exe link.
    EXPECT_EQ(GetProcessPath(table, static_cast<std::uint32_t>(::getpid())),
              fs::canonical("/proc/self/exe").string());

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(FindProcessByName(table, name), std::nullopt);
}

} // namespace
} // namespace vantrel::linux_platform
