// The desktop files pass the freedesktop validators, and `cmake --install` lays out a prefix from
// which the program runs: it starts, and its demo finds the stand-ins under <prefix>/share and
// installs the export script into the simulator's Saved Games folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <regex>
#include <sstream>

#include "ChildProcess.h"
#include "ProgramEnvironment.h"
#include "TestSupport.h"
#include "core/platform/IcpBoardIds.h"

#include <cstdio>
#include <set>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantrel::test {
namespace {

const fs::path kSource = VANTREL_SOURCE_DIR;

// Full path of a program on PATH, or an empty string.
std::string Which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return (fs::path(folder) / program).string();
    return {};
}

// Runs a command to its end; its exit code, and its standard output in output.
int RunToEnd(const std::vector<std::string>& argv, std::string* output = nullptr,
        const std::map<std::string, std::string>& env = {}) {
    ChildProcess child(argv, env);
    if (!child.Started()) return -1;
    while (auto line = child.ReadLine(120s))
        if (output) *output += *line + "\n";
    return child.Wait(60s).value_or(-1);
}

std::string ValueOf(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

TEST(DesktopFiles, PassTheValidatorsAndNameEachOther) {
    const std::string desktop = ReadFileBytes(kSource / "data/vantrel.desktop");
    const std::string metainfo = ReadFileBytes(kSource / "data/vantrel.metainfo.xml");
    // The menu entry starts the installed program and shows the installed icon.
    EXPECT_EQ(ValueOf(desktop, R"re(\nExec=([^\n]*))re"), "vantrel");
    EXPECT_EQ(ValueOf(desktop, R"re(\nIcon=([^\n]*))re"), "vantrel");
    EXPECT_EQ(ValueOf(metainfo, R"re(<launchable type="desktop-id">([^<]*)<)re"), "vantrel.desktop");
    EXPECT_EQ(ValueOf(metainfo, R"re(<release version="([^"]*)")re"), VANTREL_VERSION);

    bool any = false;
    if (!Which("desktop-file-validate").empty()) {
        any = true;
        std::string out;
        EXPECT_EQ(RunToEnd({Which("desktop-file-validate"), (kSource / "data/vantrel.desktop").string()}, &out), 0) << out;
    }
    if (!Which("appstreamcli").empty()) {
        any = true;
        std::string out;
        EXPECT_EQ(RunToEnd({Which("appstreamcli"), "validate", "--no-net", "--no-color",
                       (kSource / "data/vantrel.metainfo.xml").string()},
                      &out),
                  0)
            << out;
    }
    if (!any) GTEST_SKIP() << "desktop-file-validate and appstreamcli are not installed";
}

// The installed udev rule lets the user at the seat use /dev/uinput and the serial port of every
// ICP board id the program looks for, and no other device.
TEST(Install, UdevRuleGrantsUinputAndTheIcpBoardIdsOfTheProgram) {
    TempDir scratch;
    const fs::path prefix = scratch.path() / "usr";
    std::string out;
    ASSERT_EQ(RunToEnd({VANTREL_CMAKE_COMMAND, "--install", VANTREL_BINARY_DIR, "--prefix", prefix.string()}, &out), 0)
        << out;
    const std::string rule = ReadFileBytes(prefix / "lib/udev/rules.d/70-vantrel.rules");
    EXPECT_NE(rule.find("\nKERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\""), std::string::npos) << rule;

    std::set<std::string> granted;
    const std::regex line(R"re(SUBSYSTEM=="tty", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), line); it != std::sregex_iterator(); ++it)
        granted.insert((*it)[1].str() + ":" + (*it)[2].str());
    std::set<std::string> table;
    for (const UsbId& id : kIcpBoardUsbIds) {
        char text[16];
        std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
        table.insert(text);
    }
    EXPECT_EQ(granted, table);
    EXPECT_EQ(granted.count("2341:003d"), 0u) << "the Due's Programming Port only flashes the board";
    // Every line that is no comment is one of those above.
    std::istringstream lines(rule);
    std::size_t rules = 0;
    for (std::string l; std::getline(lines, l);)
        rules += (!l.empty() && l[0] != '#') ? 1 : 0;
    EXPECT_EQ(rules, 1 + table.size()) << rule;
}

#ifdef VANTREL_PROGRAM

// The process whose parent is parent and whose command line holds the text, or an empty string.
std::string ChildCommandLine(int parent, const std::string& contains) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        int ppid = 0;
        if (!(rest >> state >> ppid) || ppid != parent) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string line((std::istreambuf_iterator<char>(cmdline)), {});
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(contains) != std::string::npos) return line;
    }
    return {};
}

TEST(Install, PrefixHoldsEverythingAndTheInstalledProgramRunsFromIt) {
    TempDir scratch;
    const fs::path prefix = fs::canonical(scratch.path()) / "usr";
    std::string out;
    ASSERT_EQ(RunToEnd({VANTREL_CMAKE_COMMAND, "--install", VANTREL_BINARY_DIR, "--prefix", prefix.string()}, &out), 0)
        << out;

    for (const char* file :
         {"bin/vantrel", "bin/vantrel-client", "bin/vantrel-updater", "libexec/vantrel/vantrel-sim-window"})
        EXPECT_EQ(access((prefix / file).c_str(), X_OK), 0) << file;
    std::vector<std::string> data{"share/applications/vantrel.desktop",
                                  "share/metainfo/com.morvane.Vantrel.metainfo.xml",
                                  "share/icons/hicolor/scalable/apps/vantrel.svg",
                                  "share/vantrel/SONDREL.lua",
                                  "share/vantrel/tools/cockpit-sim/cockpit-sim.lua",
                                  "share/vantrel/tools/cockpit-sim/demo/demo-flight.lua",
                                  "share/vantrel/tools/icp-sim/icp-sim.py",
                                  "share/vantrel/tools/icp-sim/demo-keys.txt"};
    for (int size : {16, 32, 48, 64, 128, 256})
        data.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/vantrel.png");
#ifdef VANTREL_BRIDGE_BUILT
    data.emplace_back("share/vantrel/vantrel-bms-bridge.exe");
#endif
    for (const auto& file : data) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    if (!Which("desktop-file-validate").empty()) {
        EXPECT_EQ(RunToEnd({Which("desktop-file-validate"), (prefix / "share/applications/vantrel.desktop").string()}), 0);
    }
    if (!Which("appstreamcli").empty()) {
        EXPECT_EQ(RunToEnd({Which("appstreamcli"), "validate", "--no-net",
                            (prefix / "share/metainfo/com.morvane.Vantrel.metainfo.xml").string()}),
                  0);
    }

    const std::string program = (prefix / "bin/vantrel").string();
    std::string version;
    EXPECT_EQ(RunToEnd({program, "--version"}, &version), 0);
    EXPECT_NE(version.find(VANTREL_VERSION), std::string::npos) << version;

    // The demo from the prefix: no hints to the source tree, so the stand-ins come from
    // <prefix>/share/vantrel/tools, and the program installs its export script for them to fly.
    const fs::path home = scratch.path() / "home";
    const fs::path tmp = scratch.path() / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    auto env = ProgramEnvironment(scratch.path(), home);
    env["TMPDIR"] = tmp.string();
    env["VANTREL_TOOLS_DIR"] = "";
    env["VANTREL_SIM_WINDOW"] = "";
    env["VANTREL_DEMO_ICP_QUIET"] = "1";
    ChildProcess demo({program, "--headless", "--demo"}, env);
    ASSERT_TRUE(demo.Started());
    ASSERT_TRUE(demo.WaitForLine("PLANE ", 60s));
    EXPECT_NE(ChildCommandLine(demo.Pid(), (prefix / "share/vantrel/tools/cockpit-sim/cockpit-sim.lua").string()), "");
    EXPECT_NE(ChildCommandLine(demo.Pid(), (prefix / "share/vantrel/tools/icp-sim/icp-sim.py").string()), "");

    std::vector<fs::path> scripts;
    for (const auto& entry : fs::recursive_directory_iterator(tmp))
        if (entry.path().filename() == "SONDREL.lua") scripts.push_back(entry.path());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(ReadFileBytes(scripts[0]), ReadFileBytes(kSource / "script/SONDREL.lua"));

    demo.Signal(SIGTERM);
    EXPECT_EQ(demo.Wait(30s), 0);
}

#endif

}  // namespace
}  // namespace vantrel::test
