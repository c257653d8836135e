// The export script beside the other tools pilots hook into Export.lua, in the simulator's one
// Lua state, and its commands at low frame rates.
#include "CockpitSimRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {
namespace fs = std::filesystem;

#define REQUIRE_LUA()                                                                                        \
    if (!CockpitSimRun::Available()) GTEST_SKIP() << "lua5.1 with LuaSocket is not installed"

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The listener of another tool: a loopback UDP port that tool sends to.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int Port() const { return port_; }
    std::vector<std::string> Drain() {
        std::vector<std::string> out;
        pollfd p{fd_, POLLIN, 0};
        char buffer[65536];
        while (::poll(&p, 1, 30) > 0) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0) break;
            out.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Another export tool: it opens its own UDP socket at export start and sends its name every
// frame. `socketVariable` is where it keeps the socket (a global such as `c` in the simulator's
// sample); `chains` tells whether it calls the callbacks it found.
std::string ToolScript(const std::string& name, const std::string& socketVariable, bool chains, int port) {
    std::ostringstream lua;
    lua << "-- " << name << ": another export tool\n";
    if (chains)
        lua << "local prev = { start = LuaExportStart, before = LuaExportBeforeNextFrame,\n"
               "  after = LuaExportAfterNextFrame, stop = LuaExportStop }\n";
    auto chain = [&](const char* which) {
        return chains ? std::string("  if prev.") + which + " then prev." + which + "() end\n" : std::string();
    };
    lua << "function LuaExportStart()\n"
           "  package.path = package.path .. \";.\\\\LuaSocket\\\\?.lua\"\n"
           "  socket = require(\"socket\")\n"
        << "  " << socketVariable << " = socket.udp()\n"
        << "  " << socketVariable << ":setpeername(\"127.0.0.1\", " << port << ")\n"
        << chain("start") << "end\n"
        << "function LuaExportBeforeNextFrame()\n"
        << chain("before") << "end\n"
        << "function LuaExportAfterNextFrame()\n"
        << "  " << socketVariable << ":send(\"" << name << "\")\n"
        << chain("after") << "end\n"
        << "function LuaExportStop()\n"
        << "  " << socketVariable << ":close()\n"
        << chain("stop") << "end\n";
    return lua.str();
}

struct Neighbour {
    std::string name;
    std::string hookLine;           // as pilots have it in Export.lua
    std::string scriptPath;         // below Saved Games; empty: the line loads nothing that exists
    std::string socketVariable;
    bool chains;
};

// The hook lines of SRS, Tacview and DCS-BIOS are the ones their install documents give; the
// scripts behind them are stand-ins that keep their state where those tools keep theirs.
const std::vector<Neighbour> kNeighbours = {
    {"sample", "dofile(lfs.writedir()..[[Scripts\\Sample\\Export.lua]])", "Scripts/Sample/Export.lua", "c", false},
    {"fails-to-load", "dofile(lfs.writedir()..[[Scripts\\Uninstalled\\Tool.lua]])", "", "", false},
    {"srs",
     "pcall(function() local dcsSr=require('lfs');dofile(dcsSr.writedir()..[[Mods\\Services\\DCS-SRS\\Scripts\\"
     "DCS-SimpleRadioStandalone.lua]]); end,nil)",
     "Mods/Services/DCS-SRS/Scripts/DCS-SimpleRadioStandalone.lua", "SR_socket", true},
    {"tacview", "local Tacviewlfs=require('lfs');dofile(Tacviewlfs.writedir()..'Scripts/TacviewGameExport.lua')",
     "Scripts/TacviewGameExport.lua", "c", true},
    {"dcs-bios", "dofile(lfs.writedir()..[[Scripts\\DCS-BIOS\\BIOS.lua]])", "Scripts/DCS-BIOS/BIOS.lua", "BIOS_socket",
     true},
};

// The link is up when heartbeats come and a command from the program reaches the cockpit.
void ExpectLinkUp(CockpitSimRun& run, const std::vector<ScriptMessage>& sent, const std::string& what) {
    int beats = 0;
    for (const auto& m : sent) {
        EXPECT_EQ(m.raw.rfind("dcsworld,2,0,1,", 0), 0u) << what << ": " << m.raw;
        beats += m.dtype == 8;
    }
    EXPECT_GE(beats, 2) << what;
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,2,6,12,25,3001,1")) << what;
    run.Step(2);
    EXPECT_NE(run.Control("clicks").find(" 25 3001 1"), std::string::npos) << what;
}

TEST(ExportNeighbours, OurLinkAndTheirDatagramsInEitherOrder) {
    REQUIRE_LUA();
    for (const Neighbour& n : kNeighbours) {
        for (const bool oursFirst : {true, false}) {
            const std::string what = n.name + (oursFirst ? " after our hook" : " before our hook");
            CockpitSimRun run;
            Listener listener;
            const fs::path exportLua = run.SavedGames() / "Scripts" / "Export.lua";
            const std::string hook = ReadFileBytes(exportLua);
            if (!n.scriptPath.empty())
                WriteText(run.SavedGames() / n.scriptPath, ToolScript(n.name, n.socketVariable, n.chains, listener.Port()));
            WriteText(exportLua, oursFirst ? hook + n.hookLine + "\n" : n.hookLine + "\n" + hook);
            const bool abortsBeforeUs = n.scriptPath.empty() && !oursFirst;
            if (abortsBeforeUs) {
                // A line that fails stops Export.lua where it stands: the simulator never reaches
                // the hook after it. The program puts its hook first again, and then it runs.
                ASSERT_TRUE(run.Start({"--rate", "128", "--aircraft", "A-10C"})) << what;
                EXPECT_TRUE(run.Step(60).empty()) << what;
                run.Control("stop");
                ASSERT_TRUE(SetExportHook(ScriptTarget{run.SavedGames(), true, 0}, true));
                EXPECT_EQ(ReadFileBytes(exportLua), hook + n.hookLine + "\n");
            }
            ASSERT_TRUE(run.Start({"--rate", "128", "--aircraft", "A-10C"})) << what;
            const auto sent = run.Step(60);
            ExpectLinkUp(run, sent, what);
            const auto theirs = listener.Drain();
            if (!n.scriptPath.empty()) {
                EXPECT_GE(theirs.size(), 60u) << what;
            }
            for (const auto& d : theirs)
                EXPECT_EQ(d, n.name) << what;
        }
    }
}

TEST(ExportNeighbours, EveryPilotsExportLuaWithOurHook) {
    REQUIRE_LUA();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(TestDataPath("real/export")))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 12u);
    for (const auto& file : files) {
        CockpitSimRun run;
        const fs::path exportLua = run.SavedGames() / "Scripts" / "Export.lua";
        const std::string pilots = ReadFileBytes(file);
        WriteText(exportLua, pilots);
        ASSERT_TRUE(SetExportHook(ScriptTarget{run.SavedGames(), true, 0}, true));
        ASSERT_TRUE(run.Start({"--rate", "128", "--aircraft", "A-10C"})) << file;
        ExpectLinkUp(run, run.Step(60), file.filename().string());
    }
}

// Model time of each clickable action, by "<device> <command> <value>".
struct Click {
    double time;
    std::string action;
};
std::vector<Click> Clicks(CockpitSimRun& run) {
    std::vector<Click> out;
    std::istringstream in(run.Control("clicks"));
    std::string line;
    std::getline(in, line); // "clicks"
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        out.push_back({std::atof(line.c_str()), line.substr(space + 1)});
    }
    return out;
}

TEST(ExportScript, TapsAtTwentyFramesASecond) {
    REQUIRE_LUA();
    constexpr int kRate = 20;
    CockpitSimRun run;
    ASSERT_TRUE(run.Start({"--rate", std::to_string(kRate), "--aircraft", "A-10C"}));
    ASSERT_FALSE(run.Step(1).empty());
    // Ten taps on ten CDU keys, and two taps on one key, all sent at once.
    std::vector<std::string> taps;
    for (int key = 1; key <= 10; ++key)
        taps.push_back("9 " + std::to_string(3000 + key));
    for (const auto& tap : taps) {
        const std::string ids = tap.substr(0, tap.find(' ')) + "," + tap.substr(tap.find(' ') + 1);
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,2,6,12," + ids + ",1"));
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,2,6,12," + ids + ",0"));
    }
    int frames = 0;
    while (frames < 8 && Clicks(run).size() < 2 * taps.size()) {
        run.Step(1);
        ++frames;
    }
    RecordProperty("frames", frames);
    const auto clicks = Clicks(run);
    ASSERT_EQ(clicks.size(), 2 * taps.size()) << "after " << frames << " frames";
    // Presses in the order sent, releases in the order sent, each a frame or more after its press.
    std::vector<std::string> presses, releases;
    for (const auto& c : clicks)
        (c.action.back() == '1' ? presses : releases).push_back(c.action.substr(0, c.action.rfind(' ')));
    EXPECT_EQ(presses, taps);
    EXPECT_EQ(releases, taps);
    for (const auto& tap : taps) {
        double pressed = -1, released = -1;
        for (const auto& c : clicks) {
            if (c.action == tap + " 1") pressed = c.time;
            if (c.action == tap + " 0") released = c.time;
        }
        EXPECT_GE(std::lround((released - pressed) * kRate), 1) << tap;
    }
    std::cout << "10 taps at " << kRate << " frames/s: all carried out within " << frames << " frames\n";

    // Two taps on one key: one action a frame.
    const std::size_t before = clicks.size();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,2,6,12,9,3011,1"));
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,2,6,12,9,3011,0"));
    }
    run.Step(6);
    const auto all = Clicks(run);
    ASSERT_EQ(all.size(), before + 4);
    for (std::size_t i = before; i < all.size(); ++i) {
        EXPECT_EQ(all[i].action, std::string("9 3011 ") + ((i - before) % 2 ? "0" : "1"));
        if (i > before) {
            EXPECT_EQ(std::lround((all[i].time - all[i - 1].time) * kRate), 1);
        }
    }
}

} // namespace
} // namespace vantrel::test
