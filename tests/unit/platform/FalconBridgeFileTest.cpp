/*
 * Tests BmsBridgeFile's rules for when the bridge's record may be used, and the Wine process
 * lookup that finds the simulator in a proc tree. Records are built byte by byte in the fixture's
 * temporary folder. The fixture's clock returns a field the test advances, so staleness is tested
 * without sleeping. A proc folder the test writes, with cmdline files and exe links, takes the
 * place of running processes for the lookup and for IsFalconRunning.
 */
#include "platform/linux/BmsBridgeFile.h"
#include "platform/linux/WineProcessLookup.h"

#include "TestSupport.h"
#include "core/protocol/BmsBridgeFormat.h"

#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace vantrel::linux_platform {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// Truncates, so a shorter record fully replaces a longer one. Parent folders are made, so
// proc/<pid>/cmdline can be written in one call.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The sequence goes both at the head and at the tail, so a copy caught mid-write shows two values.
// The first text byte tags which record a read returned.
std::string Record(std::uint32_t sequence, std::uint32_t areas, char firstChar) {
    std::string r(VBMS_RECORD_SIZE, '\0');
    auto put = [&r](std::size_t at, std::uint32_t v) {
        // Least significant byte first: a sequence of 42 is stored as the bytes 42, 0, 0, 0.
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>(v >> (8 * i));
    };
    std::memcpy(r.data(), VBMS_MAGIC, 4);
    put(VBMS_OFFSET_VERSION, VBMS_VERSION);
    put(VBMS_OFFSET_SEQUENCE, sequence);
    put(VBMS_OFFSET_AREAS, areas);
    put(VBMS_OFFSET_SEQUENCE_TAIL, sequence);
    r[VBMS_OFFSET_TEXT] = firstChar;
    return r;
}

struct BridgeFileTest : ::testing::Test {
    TempDir dir;
    fs::path file = dir.path() / "vantrel-bms";
    std::chrono::steady_clock::time_point now{};
    // The bridge gets the fixture's clock and a proc folder inside the temporary directory.
    BmsBridgeFile bridge{file, dir.path() / "proc", [this] { return now; }};

    // Yields the tag byte, or nullopt when the bridge declines the record.
    std::optional<char> Read() {
        auto ded = bridge.ReadDed();
        if (!ded) return std::nullopt;
        return static_cast<char>(ded->text[0]);
    }
};

// The bridge's copy counts only while its sequence moves: a file left from an earlier session is
// not shown, and one whose bridge stopped goes out of use after the stale time.
TEST_F(BridgeFileTest, ACopyCountsWhileTheBridgeIsSeenWriting) {
    EXPECT_FALSE(Read()) << "no file yet";
    WriteBytes(file, Record(41, 1, 'A'));
    EXPECT_FALSE(Read()) << "first sight: not known to be moving";
    EXPECT_FALSE(Read());
    WriteBytes(file, Record(42, 1, 'B'));
    EXPECT_EQ(Read(), 'B');
    // Advancing by exactly kStale still counts as fresh. Only the extra millisecond below tips it
    // over.
    now += BmsBridgeFile::kStale;
    EXPECT_EQ(Read(), 'B') << "unchanged, but not yet stale";
    now += 1ms;
    EXPECT_FALSE(Read()) << "stale";
    WriteBytes(file, Record(43, 1, 'C'));
    EXPECT_EQ(Read(), 'C') << "the bridge came back";
    WriteBytes(file, Record(44, 0, 'D'));
    EXPECT_FALSE(Read()) << "the bridge cannot open the areas";
    WriteBytes(file, Record(45, 1, 'E'));
    EXPECT_EQ(Read(), 'E');
    bridge.CloseAreas();
    EXPECT_FALSE(Read()) << "after closing, the sequence has to be seen moving again";
    WriteBytes(file, Record(46, 1, 'F'));
    EXPECT_EQ(Read(), 'F');
}

// Each shape is made twice with a new sequence. If the shape were accepted, the second read would
// see a moving sequence, so its false result proves the shape itself is refused.
TEST_F(BridgeFileTest, OnlyAWholeRecordInARegularFileIsRead) {
    const fs::path elsewhere = dir.path() / "elsewhere";
    struct Case {
        const char* what;
        std::function<void(std::uint32_t)> make;
    };
    const Case cases[] = {
        {"too short", [&](std::uint32_t s) { WriteBytes(file, Record(s, 1, 'X').substr(1)); }},
        {"too long", [&](std::uint32_t s) { WriteBytes(file, Record(s, 1, 'X') + "!"); }},
        {"torn", [&](std::uint32_t s) {
             std::string r = Record(s, 1, 'X');
             // Flipping the low bit makes the tail differ from the head sequence, e.g. 100 against
             // 101.
             r[VBMS_OFFSET_SEQUENCE_TAIL] ^= 1;
             WriteBytes(file, r);
         }},
        {"symlink to a record", [&](std::uint32_t s) {
             WriteBytes(elsewhere, Record(s, 1, 'X'));
             fs::remove(file);
             fs::create_symlink(elsewhere, file);
         }},
        {"a folder", [&](std::uint32_t) {
             fs::remove(file);
             fs::create_directory(file);
         }},
    };
    std::uint32_t sequence = 100;
    for (const Case& c : cases) {
        // remove_all, because the previous case may have left a folder or a symlink at the path.
        fs::remove_all(file);
        c.make(sequence++);
        EXPECT_FALSE(Read()) << c.what;
        fs::remove_all(file);
        c.make(sequence++);
        EXPECT_FALSE(Read()) << c.what;
    }
}

TEST_F(BridgeFileTest, AFileOfAnotherUserIsNotRead) {
    // chown to a uid other than root's requires running as root.
    if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
    WriteBytes(file, Record(1, 1, 'A'));
    EXPECT_FALSE(Read());
    WriteBytes(file, Record(2, 1, 'B'));
    // The same file is readable just before, so the owner change is the only difference at the
    // last read.
    ASSERT_EQ(Read(), 'B');
    WriteBytes(file, Record(3, 1, 'C'));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Read());
}

struct FakeProcess {
    std::string pid;
    std::string argv0;
    std::string exe;  // link target; none when empty
};

// cmdline holds NUL-separated arguments. The length 7 must be given explicitly, because the
// literal holds embedded NULs.
void MakeProc(const fs::path& proc, const std::vector<FakeProcess>& processes) {
    for (const auto& p : processes) {
        WriteBytes(proc / p.pid / "cmdline", p.argv0 + std::string("\0--arg\0", 7));
        if (!p.exe.empty()) fs::create_symlink(p.exe, proc / p.pid / "exe");
    }
}

TEST(WineProgramLookup, FindsTheSimulatorAsAWineProcessOfThisUser) {
    struct Case {
        const char* what;
        FakeProcess process;
        bool found;
    };
    // A Windows-style path is enough on its own. A Linux path also needs a Wine loader as its exe
    // link. The last two cases are refused by pid: the test's own and a non-numeric folder.
    const Case cases[] = {
        {"Windows path", {"500", "C:\\Falcon BMS 4.37\\Bin\\x64\\Falcon BMS.exe", "/usr/lib/wine/wine64-preloader"}, true},
        {"letter case differs", {"501", "c:\\bms\\FALCON bms.EXE", ""}, true},
        {"started by a relative path, Wine loader", {"502", "./Falcon BMS.exe", "/usr/lib/wine/wine64-preloader"}, true},
        {"Linux path, Wine loader", {"503", "/games/bms/Falcon BMS.exe", "/usr/bin/wine"}, true},
        {"Linux path, not Wine", {"504", "/home/u/Falcon BMS.exe", "/usr/bin/python3"}, false},
        {"another program", {"505", "C:\\bms\\Falcon BMS Launcher.exe", "/usr/lib/wine/wine64-preloader"}, false},
        {"only part of the name", {"506", "C:\\bms\\BMS.exe", ""}, false},
        {"this process", {std::to_string(::getpid()), "C:\\bms\\Falcon BMS.exe", ""}, false},
        {"not a process folder", {"self", "C:\\bms\\Falcon BMS.exe", ""}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // pid 1 is always present, so the lookup must skip an entry that does not match.
        MakeProc(dir.path(), {{"1", "/sbin/init", "/usr/lib/systemd/systemd"}, c.process});
        EXPECT_EQ(IsWineProgramRunning("Falcon BMS.exe", dir.path()), c.found) << c.what;
    }
}

// The simulator's process is remembered between checks, but only while it is still that process:
// an id taken over by another program, or a simulator that ended, is noticed.
TEST(WineProgramLookup, TheBridgeFileFollowsTheSimulatorProcessAcrossChecks) {
    TempDir dir;
    const fs::path proc = dir.path() / "proc";
    // Built without a clock argument. Only the process checks are used here.
    BmsBridgeFile bridge(dir.path() / "file", proc);
    MakeProc(proc, {{"1", "/sbin/init", "/usr/lib/systemd/systemd"}});
    EXPECT_FALSE(bridge.IsFalconRunning());
    MakeProc(proc, {{"800", "C:\\bms\\Falcon BMS.exe", ""}});
    EXPECT_TRUE(bridge.IsFalconRunning());
    EXPECT_TRUE(bridge.IsFalconRunning());
    fs::remove_all(proc / "800");
    // The remembered pid 800 is checked again against its current cmdline, not trusted from the
    // last call.
    MakeProc(proc, {{"800", "C:\\windows\\notepad.exe", ""}});
    EXPECT_FALSE(bridge.IsFalconRunning()) << "the id now belongs to another program";
    MakeProc(proc, {{"950", "C:\\bms\\Falcon BMS.exe", ""}});
    EXPECT_TRUE(bridge.IsFalconRunning());
    fs::remove_all(proc / "950");
    EXPECT_FALSE(bridge.IsFalconRunning());
}

TEST(WineProgramLookup, AnotherUsersSimulatorIsNotCounted) {
    // The folder's owner, not the cmdline, decides: the same entry is found before the chown.
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    TempDir dir;
    MakeProc(dir.path(), {{"700", "C:\\bms\\Falcon BMS.exe", "/usr/lib/wine/wine64-preloader"}});
    ASSERT_TRUE(IsWineProgramRunning("Falcon BMS.exe", dir.path()));
    ASSERT_EQ(::chown((dir.path() / "700").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IsWineProgramRunning("Falcon BMS.exe", dir.path()));
}

} // namespace
} // namespace vantrel::linux_platform
