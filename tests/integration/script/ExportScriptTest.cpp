/*
 * Tests the installed export script through CockpitSimRun. Each test starts cockpit-sim at 128
 * frames per model second with an aircraft, steps frames, and checks three things: the datagrams
 * the script sent (parsed, and filtered by Only), the simulator's "clicks" and "stats" answers,
 * and the script's log. Commands to the script go through SendToScript, which needs an earlier
 * Step that received a datagram so the script's port is known. That is why several tests step one
 * frame before sending anything.
 */
#include "CockpitSimRun.h"

#include <algorithm>
#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

#define REQUIRE_LUA()                                                                                        \
    if (!CockpitSimRun::Available()) GTEST_SKIP() << "lua5.1 with LuaSocket is not installed"

// A device of -1 matches every device. The dtype must always match.
std::vector<ScriptMessage> Only(const std::vector<ScriptMessage>& all, int dtype, int device = -1) {
    std::vector<ScriptMessage> out;
    for (const auto& m : all)
        if (m.dtype == dtype && (device < 0 || m.device == device)) out.push_back(m);
    return out;
}

void Append(std::vector<ScriptMessage>& to, const std::vector<ScriptMessage>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// 128 frames per model second: frame times are exact binary fractions, so the script's 0.2 s
// schedule falls every 26 frames and its 1 s schedule every 128, with no rounding at the edges.
const std::vector<std::string> kRate = {"--rate", "128"};

// Builds, for example, Args("A-10C", {"--arg", "404=1"}) as {"--rate", "128", "--aircraft",
// "A-10C", "--arg", "404=1"}.
std::vector<std::string> Args(const std::string& aircraft, std::vector<std::string> more = {}) {
    std::vector<std::string> args = kRate;
    args.push_back("--aircraft");
    args.push_back(aircraft);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ExportScript, HeartbeatScheduleByAircraft) {
    REQUIRE_LUA();
    struct Case {
        std::string aircraft;
        int plane;
        int heartbeats; // in 5 model seconds
        bool heartbeatsOnly;
    };
    const std::vector<Case> cases = {
        {"AV8BNA", 3, 5, true},         {"M-2000C", 5, 5, true}, {"F-16C_50", 6, 5, false},
        {"FA-18C_hornet", 1, 5, false}, {"Ka-50", 4, 5, false},  {"A-10C", 2, 25, false},
        // Later versions whose cockpit exports are the same.
        {"A-10C_2", 2, 25, false},      {"Ka-50_3", 4, 5, false},
    };
    for (const auto& c : cases) {
        CockpitSimRun run;
        ASSERT_TRUE(run.Start(Args(c.aircraft)));
        // 640 frames at 128 a second make 5 model seconds. A-10C's 25 heartbeats are five a
        // second; the other aircraft send one a second.
        auto all = run.Step(640);
        auto beats = Only(all, 8);
        EXPECT_EQ(static_cast<int>(beats.size()), c.heartbeats) << c.aircraft;
        for (const auto& m : all) {
            EXPECT_EQ(m.stype, 1) << m.raw;
            EXPECT_EQ(m.plane, c.plane) << m.raw;
        }
        for (const auto& b : beats)
            EXPECT_EQ(b.raw, "dcsworld,2,0,1,8," + std::to_string(c.plane) + ",0,0");
        // Only AV8BNA and M-2000C send heartbeats alone; the others also send values.
        EXPECT_EQ(all.size() == beats.size(), c.heartbeatsOnly) << c.aircraft;
    }
}

TEST(ExportScript, UnrecognisedOrAbsentAircraftSendsNothing) {
    REQUIRE_LUA();
    // The empty name runs the simulator with no aircraft at all.
    for (const std::string aircraft : {"MiG-29S", "A-10A", ""}) {
        CockpitSimRun run;
        ASSERT_TRUE(run.Start(Args(aircraft)));
        EXPECT_TRUE(run.Step(300).empty()) << aircraft;
    }
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("MiG-29S")));
    run.Step(3);
    // Log lines end in CRLF, so the name is matched with "\r\n".
    EXPECT_NE(run.Log().find("MiG-29S\r\n"), std::string::npos);
}

TEST(ExportScript, ArgumentSetsAndTheirFormats) {
    REQUIRE_LUA();
    struct Case {
        std::string aircraft;
        std::vector<std::string> args;
        int device;
        std::string payload;
    };
    const std::vector<Case> cases = {
        {"FA-18C_hornet", {"107=1.7", "108=0.26", "123=-0.44"}, 25, "1,0.3,-0.4"},
        {"Ka-50", {"107=2", "108=1", "123=0.04"}, 25, "2,1.0,0.0"},
        {"F-16C_50", {"186=2.9", "189=1", "190=0.51", "192=0.99", "193=-1"}, 17, "2,1,0.5,0.0,1.0,-1.0"},
        {"A-10C", {"473=0.33", "475=0.78", "476=3.9", "477=0"}, 22, "0.3,0.8,3,0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> extra;
        // Each value becomes its own "--arg" pair on the command line.
        for (const auto& a : c.args) {
            extra.push_back("--arg");
            extra.push_back(a);
        }
        CockpitSimRun run;
        ASSERT_TRUE(run.Start(Args(c.aircraft, extra)));
        auto values = Only(run.Step(128), 4);
        ASSERT_EQ(values.size(), 5u) << c.aircraft; // frames 1, 27, 53, 79 and 105
        for (const auto& v : values) {
            EXPECT_EQ(v.device, c.device) << v.raw;
            // The payload is rounded per aircraft. For FA-18C_hornet, 1.7, 0.26 and -0.44 give
            // "1,0.3,-0.4". The size field is its length in characters, 10 here.
            EXPECT_EQ(v.data, c.payload) << v.raw;
            EXPECT_EQ(v.size, static_cast<int>(c.payload.size())) << v.raw;
        }
    }
}

TEST(ExportScript, RegisteredIndicationsAreSentWhenNotEmpty) {
    REQUIRE_LUA();
    const auto ded = ReadFileBytes(TestDataPath("indication/f16c_INS.txt"));
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(
        Args("F-16C_50", {"--indication", "6=" + TestDataPath("indication/f16c_INS.txt").string()})));
    // This first frame teaches the fixture the script's port.
    ASSERT_FALSE(run.Step(1).empty());
    // Display 6 has text, display 3 has none, 0 and 11 are outside the exported range.
    for (int n : {6, 3, 0, 11})
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,7,1," + std::to_string(n) + ",1,1"));
    // Registrations are taken in during these frames. The 128 frames that follow are frames 6 to
    // 133, which hold the schedule frames 27 to 131.
    run.Step(4); // frames 2 to 5
    auto shown = Only(run.Step(128), 2);
    EXPECT_EQ(shown.size(), 5u); // frames 27, 53, 79, 105 and 131
    for (const auto& m : shown) {
        EXPECT_EQ(m.device, 6);
        EXPECT_EQ(m.data, ded);
        EXPECT_EQ(m.size, static_cast<int>(ded.size()));
    }
    // Flag 0 switches one display off, flag 2 all of them.
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,7,1,6,1,0"));
    run.Step(1);
    EXPECT_TRUE(Only(run.Step(100), 2).empty());
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,7,1,6,1,1"));
    run.Step(1);
    EXPECT_FALSE(Only(run.Step(100), 2).empty());
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,7,1,0,1,2"));
    run.Step(1);
    EXPECT_TRUE(Only(run.Step(100), 2).empty());

    // Flag 7, dtype 9 and stype 1 each fail, and so does a line with no fields. None of them turns
    // display 6 back on after the "all off" above.
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,7,1,6,1,7"));
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,9,1,6,1,1"));
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,1,7,1,6,1,1")); // not from the program: ignored
    ASSERT_TRUE(run.SendToScript("no commas at all"));
    run.Step(4);
    EXPECT_TRUE(Only(run.Step(100), 2).empty());
    const std::string log = run.Log();
    EXPECT_NE(log.find("dtypeRegister called\r\nregister called stype:1 dtype:6 bReg:1\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Register Device Protocol Invalid\r\n"), std::string::npos);
    EXPECT_NE(log.find("datatype protocol invalid\r\n"), std::string::npos);
    // Equal counts of '\n' and '\r' mean no log line ends in a bare LF.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::count(log.begin(), log.end(), '\r'));
}

TEST(ExportScript, MasterCautionIsDebounced) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("A-10C")));
    std::vector<ScriptMessage> all;
    // 10 frames is about 0.08 model seconds, short of the 0.2 s a dark caution must last before it
    // is reported.
    Append(all, run.Step(10));
    run.Control("arg 404 1");
    Append(all, run.Step(10));
    // Dark for 0.1 s, lit again, then a value in between: still one "1", no "0".
    run.Control("arg 404 0");
    Append(all, run.Step(10));
    run.Control("arg 404 1");
    Append(all, run.Step(5));
    run.Control("arg 404 0.5");
    // The in-between value 0.5 does not count as dark, so it sends no "0" either.
    Append(all, run.Step(50));
    auto caution = Only(all, 4, 20);
    ASSERT_EQ(caution.size(), 1u);
    EXPECT_EQ(caution[0].data, "1");
    // Dark for longer than 0.2 s: one "0".
    run.Control("arg 404 0");
    // 50 frames is about 0.39 s, longer than 0.2 s, so exactly one "0" goes out.
    caution = Only(run.Step(50), 4, 20);
    ASSERT_EQ(caution.size(), 1u);
    EXPECT_EQ(caution[0].raw, "dcsworld,2,0,1,4,2,20,1,0");
}

TEST(ExportScript, QueryAnswersOnlyForTheA10CCaution) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("A-10C", {"--arg", "404=1"})));
    ASSERT_EQ(Only(run.Step(5), 4, 20).size(), 1u);
    struct Case {
        std::string query;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"dcsworld,2,0,2,5,2,24,0", true},
        {"dcsworld,2,0,2,5,6,24,0", false},
        {"dcsworld,2,0,2,5,2,23,0", false},
        {"dcsworld,2,1,2,5,2,24,0", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(run.SendToScript(c.query));
        auto answers = Only(run.Step(1), 4, 20);
        ASSERT_EQ(answers.size(), c.answered ? 1u : 0u) << c.query;
        if (c.answered) {
            EXPECT_EQ(answers[0].data, "1");
        }
    }
    // The answer depends on the current aircraft: after a switch to F-16C_50 the same query gets
    // none.
    run.Control("aircraft F-16C_50");
    run.Step(1);
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,5,2,24,0"));
    EXPECT_TRUE(Only(run.Step(1), 4, 20).empty());
}

TEST(ExportScript, SetAircraftGivesAFallbackForAnUnrecognisedAircraft) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("AV8BNA")));
    ASSERT_FALSE(run.Step(1).empty()); // the program learns the script's address
    // A-10A is unknown, so from here on nothing is sent until the program picks a fallback.
    run.Control("aircraft A-10A");
    EXPECT_TRUE(run.Step(100).empty());
    struct Case {
        std::string code;
        int valuesDevice; // 0: nothing is sent
    };
    // The code goes in the plane field. Code "2" gives device 22 values and code "1" gives device
    // 25. Codes "5" and "x" silence the script again, and "2" afterwards restores it.
    for (const Case& c : std::vector<Case>{{"2", 22}, {"1", 25}, {"5", 0}, {"x", 0}, {"2", 22}}) {
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,4," + c.code + ",0,0,0"));
        // The command is handled in this frame; only the next 100 frames are checked.
        run.Step(1);
        auto all = run.Step(100);
        if (c.valuesDevice == 0) {
            EXPECT_TRUE(all.empty()) << c.code;
            continue;
        }
        ASSERT_FALSE(Only(all, 8).empty()) << c.code;
        EXPECT_FALSE(Only(all, 4, c.valuesDevice).empty()) << c.code;
        for (const auto& m : all)
            EXPECT_EQ(m.plane, 0) << m.raw;
    }
    // The fallback serves queries as well.
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,5,2,24,0"));
    EXPECT_EQ(Only(run.Step(1), 4, 20).size(), 1u);
}

TEST(ExportScript, InputReachesTheClickableAction) {
    REQUIRE_LUA();
    CockpitSimRun run;
    // Only simulator devices 0, 17 and 25 exist, so device 18 is unknown.
    ASSERT_TRUE(run.Start(Args("F-16C_50", {"--devices", "0,17,25"})));
    ASSERT_FALSE(run.Step(1).empty());
    for (const std::string command : {
             "dcsworld,2,0,2,6,6,6,12,17,3001,0.5",
             "dcsworld,2,0,2,6,6,5,12,17,3002,1", // another device type
             "dcsworld,2,0,2,6,6,6,12,18,3003,1", // no such simulator device
             "dcsworld,2,0,2,6,6,6,9,abc,3004,1", // not numbers
             "dcsworld,2,0,2,6,6,6,5,17,3005",    // value missing
             "dcsworld,2,0,2,6,6,6,9,17,nan,1",
             "dcsworld,2,0,2,6,6,6,9,17,1,inf",
             "dcsworld,2,0,2,6,6,6,9,25,3006,-1",
         }) {
        ASSERT_TRUE(run.SendToScript(command));
        run.Step(1);
    }
    // One line per action: model time, device id, command id, value.
    std::string clicks = run.Control("clicks");
    std::vector<std::string> actions;
    // Skips the header line. From each following line it drops the model time up to the first
    // space; "0.0078 17 3001 0.5" becomes "17 3001 0.5".
    for (std::size_t at = clicks.find('\n'); at != std::string::npos; at = clicks.find('\n', at + 1)) {
        std::size_t start = clicks.find(' ', at);
        actions.push_back(clicks.substr(start + 1, clicks.find('\n', at + 1) - start - 1));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"17 3001 0.5", "25 3006 -1"}));
    // Bad commands never stopped the script.
    EXPECT_FALSE(Only(run.Step(128), 8).empty());
}

TEST(ExportScript, ReceiveNeverWaitsAndTakesEveryWaitingCommandUpToABound) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("A-10C", {"--arg", "404=1"})));
    run.Step(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,5,2,24,0"));
    EXPECT_EQ(Only(run.Step(1), 4, 20).size(), 3u);
    EXPECT_TRUE(Only(run.Step(2), 4, 20).empty());
    // A flood: 32 a frame, the rest on the next frames, none lost.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,5,2,24,0"));
    // 32 commands a frame is the bound; the other 8 wait for the next frame.
    EXPECT_EQ(Only(run.Step(1), 4, 20).size(), 32u);
    EXPECT_EQ(Only(run.Step(1), 4, 20).size(), 8u);
    // One receive on a quiet frame, one more than the commands on a busy one.
    EXPECT_EQ(run.Control("stats"), "stats receives=48 waiting=0 timeouts=0");
}

TEST(ExportScript, EarlierExportCallbacksAreStillCalled) {
    REQUIRE_LUA();
    CockpitSimRun run;
    const auto exportLua = run.SavedGames() / "Scripts" / "Export.lua";
    const std::string hooked = ReadFileBytes(exportLua);
    // Another tool's callbacks, defined before the hook line runs.
    std::ofstream(exportLua, std::ios::binary)
        << "local f = io.open(lfs.writedir()..[[Logs\\earlier.log]], 'w')\r\n"
           "local function note(s) f:write(s .. '\\n'); f:flush() end\r\n"
           "function LuaExportStart() note('start') end\r\n"
           "function LuaExportBeforeNextFrame() note('before') end\r\n"
           "function LuaExportAfterNextFrame() note('after') end\r\n"
           "function LuaExportStop() note('stop') end\r\n"
        << hooked;
    ASSERT_TRUE(run.Start(Args("AV8BNA")));
    // AV8BNA sends one heartbeat a second, and the first one falls within these three frames.
    EXPECT_EQ(Only(run.Step(3), 8).size(), 1u);
    run.Control("stop");
    // Each earlier callback ran once per call, in order, so the hook called every one of them.
    EXPECT_EQ(ReadFileBytes(run.SavedGames() / "Logs" / "earlier.log"),
              "start\nbefore\nafter\nbefore\nafter\nbefore\nafter\nstop\n");
    EXPECT_EQ(run.Log(), "sondrel log entry start\r\nLuaExportStop called\r\n");
}


// A datagram from `fromAddress` (any local port) to the script's port.
bool SendFrom(const char* fromAddress, int toPort, const std::string& text) {
    // from.sin_port stays 0, so bind picks any free port on `fromAddress`.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, fromAddress, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(toPort));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const bool sent = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                      ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                          static_cast<ssize_t>(text.size());
    ::close(fd);
    return sent;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Advancing by one character also counts overlapping matches.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ExportScript, OnlyTheProgramsDatagramsAreCarriedOut) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("F-16C_50", {"--devices", "0,17"})));
    ASSERT_FALSE(run.Step(1).empty());
    ASSERT_TRUE(run.KnowsScript());
    // Another loopback address, and the right address from another port: both dropped.
    ASSERT_TRUE(SendFrom("127.0.0.2", run.ScriptPort(), "dcsworld,2,0,2,6,6,6,12,17,3001,1"));
    run.Step(2);
    ASSERT_TRUE(SendFrom("127.0.0.1", run.ScriptPort(), "dcsworld,2,0,2,6,6,6,12,17,3002,1"));
    run.Step(2);
    ASSERT_TRUE(run.SendToScript("dcsworld,2,0,2,6,6,6,12,17,3003,1"));
    run.Step(2);
    const std::string clicks = run.Control("clicks");
    // Device 17 appears once: the two foreign senders were not carried out.
    EXPECT_EQ(CountOf(clicks, " 17 "), 1) << clicks;
    EXPECT_NE(clicks.find(" 17 3003 1"), std::string::npos) << clicks;
}

TEST(ExportScript, UnrecognisedAircraftIsLoggedOncePerChange) {
    REQUIRE_LUA();
    CockpitSimRun run;
    ASSERT_TRUE(run.Start(Args("MiG-29S")));
    // 600 frames log the unknown aircraft only once, not once per frame.
    run.Step(600);
    EXPECT_EQ(CountOf(run.Log(), "unknown aircraft"), 1);
    // Another unknown one, a known one, no aircraft, then the first again: one line per change
    // to an unknown name.
    for (const std::string aircraft : {"Su-27", "A-10C", "", "MiG-29S", "MiG-29S"}) {
        run.Control("aircraft " + aircraft);
        run.Step(60);
    }
    EXPECT_EQ(CountOf(run.Log(), "unknown aircraft"), 3) << run.Log();
}

TEST(ExportScript, FailedSendDoesNotStopTheToolsChainedAfterIt) {
    REQUIRE_LUA();
    CockpitSimRun run;
    const auto exportLua = run.SavedGames() / "Scripts" / "Export.lua";
    // A tool loaded after the hook that calls the previous callback (ours) before its own work.
    std::ofstream(exportLua, std::ios::binary | std::ios::app)
        << "local f = io.open(lfs.writedir()..[[Logs\\after.log]], 'w')\n"
           "local prev = LuaExportAfterNextFrame\n"
           "function LuaExportAfterNextFrame() prev(); f:write('x'); f:flush() end\n";
    ASSERT_TRUE(run.Start(Args("A-10C")));
    ASSERT_FALSE(run.Step(1).empty());
    run.CloseServer();
    run.Step(200); // 8 sends a second that the closed port refuses
    // 201 calls: the frame before CloseServer plus the 200 after it. The chained tool ran on every
    // one of them.
    EXPECT_EQ(ReadFileBytes(run.SavedGames() / "Logs" / "after.log"), std::string(201, 'x'));
    // Repeated refusals still log only a single line.
    EXPECT_EQ(CountOf(run.Log(), "send failed"), 1) << run.Log();
}

TEST(ExportScript, A10CStatusIsReadOnlyWhenSent) {
    REQUIRE_LUA();
    CockpitSimRun run;
    // Counts the reads of argument 473 and writes the count at 2 s of model time.
    const auto scenario = run.SavedGames() / "count.lua";
    const auto counted = run.SavedGames() / "Logs" / "reads.log";
    std::ofstream(scenario) << "local reads = 0\n"
                               "at(0, function(sim) setmetatable(sim.args, { __index = function(_, n)\n"
                               "  if n == 473 then reads = reads + 1 end; return 0 end }) end)\n"
                               "at(2, function() local f = io.open('" << counted.string() << "', 'w')\n"
                               "  f:write('reads ' .. reads); f:close() end)\n";
    ASSERT_TRUE(run.Start(Args("A-10C", {"--scenario", scenario.string()})));
    // 300 frames pass 2 s (256 frames), so the count has been written by the time the file is
    // read.
    ASSERT_FALSE(Only(run.Step(300), 4, 22).empty());
    const std::string log = ReadFileBytes(counted);
    const auto at = log.find("reads ");
    ASSERT_NE(at, std::string::npos) << log;
    // About ten sends in two seconds (every 0.2 s); reading every frame would be 256 reads.
    const int reads = std::atoi(log.c_str() + at + 6);
    EXPECT_GE(reads, 9);
    EXPECT_LE(reads, 11);
}

} // namespace
} // namespace vantrel::test
