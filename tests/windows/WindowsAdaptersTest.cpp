// The Win32 adapters against the real thing under Wine (or Windows): the registry, the process
// snapshot, the UDP table, window timers, write-through file replacement, paths with letters
// beyond ASCII throughout.
#include "TestSupport.h"

#include "core/base/PathText.h"
#include "core/files/AtomicFile.h"
#include "core/sim/InstallationDiscovery.h"
#include "core/sim/ProcessLookup.h"
#include "core/sim/SameInstallation.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/windows/IpHelperUdpTable.h"
#include "platform/windows/RegistryKey.h"
#include "platform/windows/RegistrySettingsStore.h"
#include "platform/windows/RunKeyAutostart.h"
#include "platform/windows/SymbolicLinks.h"
#include "platform/windows/ToolhelpProcessTable.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowScheduler.h"
#include "platform/windows/WindowsInstallations.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;

// Path of the program that StandInProcess copies under each test's chosen file name and starts; it
// comes from the build definition VANTREL_STANDIN_PROGRAM.
const fs::path kStandIn = fs::path(VANTREL_STANDIN_PROGRAM);

// A test's own registry root below HKCU, removed afterwards.
class RegistryRoot {
public:
    // The process id in the key name keeps test runs that overlap from sharing or deleting each
    // other's values.
    RegistryRoot() : path_(L"Software\\VantrelTest\\" + std::to_wstring(::GetCurrentProcessId())) {}
    // RegDeleteTreeW removes the whole subtree, including values the test wrote past the store
    // through RegistryKey; the shared parent Software\VantrelTest stays.
    ~RegistryRoot() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

TEST(RegistrySettingsStore, KeepsNumbersAndTextsWithAnyLetters) {
    // Declared first, so it outlives the store and the key handle below, and its tree is deleted
    // after both are gone.
    RegistryRoot root;
    RegistrySettingsStore store(root.path());
    store.WriteInt("Settings", "Port", 9101);
    store.WriteInt("Settings", "Negative", -5);
    // The text mixes a Latin letter with Hangul, so a round trip through any single narrow code
    // page would alter it and fail the comparison two lines down.
    store.WriteString("ManualPath", "1700000000", "C:\\Users\\M\u00fcller\\Saved Games\\DCS \uc548\ub155");
    EXPECT_EQ(store.ReadInt("Settings", "Port"), 9101);
    EXPECT_EQ(store.ReadInt("Settings", "Negative"), -5);
    EXPECT_EQ(store.ReadString("ManualPath", "1700000000"), "C:\\Users\\M\u00fcller\\Saved Games\\DCS \uc548\ub155");
    // A missing value in an existing key and a key that does not exist both read as nullopt, not
    // as zero or an empty string.
    EXPECT_EQ(store.ReadInt("Settings", "Missing"), std::nullopt);
    EXPECT_EQ(store.ReadString("Nowhere", "Missing"), std::nullopt);

    // Values written by other tools: a DWORD and a number as text read as numbers.
    RegistryKey key = RegistryKey::Create(HKEY_CURRENT_USER, root.path() + L"\\Settings");
    // Written straight through the Win32 call as REG_DWORD, so ReadInt has to accept a binary
    // DWORD as well as the decimal text the store writes itself.
    const DWORD dword = 7;
    ASSERT_EQ(::RegSetValueExW(key.Handle(), L"Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword),
              ERROR_SUCCESS);
    ASSERT_TRUE(key.WriteText(L"Text", L"42"));
    ASSERT_TRUE(key.WriteText(L"NotANumber", L"42x"));
    EXPECT_EQ(store.ReadInt("Settings", "Dword"), 7);
    EXPECT_EQ(store.ReadInt("Settings", "Text"), 42);
    EXPECT_EQ(store.ReadInt("Settings", "NotANumber"), std::nullopt);

    // Five values remain: Port, Negative, Dword, Text, NotANumber. The test expects Dword first,
    // which is name order rather than write order. The DWORD comes back rendered as the text "7".
    const auto values = store.Values("Settings");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values.front(), (std::pair<std::string, std::string>{"Dword", "7"}));
    store.Remove("Settings", "Port");
    EXPECT_EQ(store.ReadInt("Settings", "Port"), std::nullopt);
}

TEST(RunKeyAutostart, StartsTheProgramByItsQuotedPathAndStopsAgain) {
    const fs::path program = fs::path(L"C:\\Program Files\\Vantrel M\u00fcller\\vantrel.exe");
    // Brings the Run entry to a known off state before the test; the result is not asserted here,
    // and turning off what is already off is checked at the end.
    SetAutostart(false, program);
    EXPECT_FALSE(AutostartEnabled());
    ASSERT_TRUE(SetAutostart(true, program));
    EXPECT_TRUE(AutostartEnabled());
    const auto value = RegistryKey::Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                           .ReadText(L"Vantrel");
    // The stored command is the path in double quotes; the path contains spaces, and an unquoted
    // Run command would be split at the first one.
    EXPECT_EQ(value, L"\"" + program.wstring() + L"\"");
    ASSERT_TRUE(SetAutostart(false, program));
    EXPECT_FALSE(AutostartEnabled());
    EXPECT_TRUE(SetAutostart(false, program)) << "turning off what is off succeeds";
}

TEST(WindowsStorageSync, ReplacesFilesAtomicallyBelowNonAsciiFolders) {
    test::TempDir dir;
    const fs::path folder = dir.path() / fs::path(L"M\u00fcller \uc548\ub155") / "Config";
    fs::create_directories(folder);
    const fs::path file = folder / fs::path(L"options \u00e9t\u00e9.lua");
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    // The second content is longer than the first, and the whole file must equal it, so no part of
    // the earlier write may survive.
    ASSERT_TRUE(WriteFileAtomically(file, "second, longer"));
    EXPECT_EQ(test::ReadFileBytes(file), "second, longer");
    // Counts every entry in the folder; any temporary file left beside the target would make this
    // more than one.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left beside the target";
    // A target that cannot be replaced (a folder of that name) is a failure, and nothing is left.
    const fs::path blocked = folder / "blocked";
    // A non-empty directory under the target's name, which a file can never replace.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(WriteFileAtomically(blocked, "x"));
    // The failed write must leave the directory and its content in place.
    EXPECT_TRUE(fs::is_directory(blocked));
}

// A reparse point's bytes as FSCTL_GET_REPARSE_POINT returns them (REPARSE_DATA_BUFFER).
std::string ReparseBytes(std::uint32_t tag, std::wstring_view substitute, std::wstring_view print,
                         std::uint32_t flags = 0) {
    // Only the link tag (the same value as kLink below) carries the extra 4-byte Flags field after
    // the four name fields.
    const bool link = tag == 0xA000000Cu;
    // The path buffer is the substitute name followed directly by the print name, two bytes per
    // UTF-16 unit and no terminators.
    std::string names(reinterpret_cast<const char*>(substitute.data()), substitute.size() * 2);
    names.append(reinterpret_cast<const char*>(print.data()), print.size() * 2);
    std::string out;
    // Appends the raw bytes of each value in host order, which is little-endian on Windows, as the
    // system writes them.
    auto put = [&out](auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(tag);
    // ReparseDataLength counts everything after the 8-byte header: four 16-bit name fields (8),
    // the flags on a link (4), and the names. A link with a 3-letter substitute and an empty print
    // name gives 8 + 4 + 6 = 18.
    put(static_cast<std::uint16_t>(8 + (link ? 4 : 0) + names.size()));
    // Reserved, then SubstituteNameOffset of 0: the substitute name starts the path buffer.
    put(std::uint16_t{0});
    put(std::uint16_t{0});
    put(static_cast<std::uint16_t>(substitute.size() * 2));
    // PrintNameOffset: the print name starts right after the substitute name's bytes.
    put(static_cast<std::uint16_t>(substitute.size() * 2));
    put(static_cast<std::uint16_t>(print.size() * 2));
    if (link) put(flags);
    return out + names;
}

// Wine 8 makes no links (CreateSymbolicLinkW answers TRUE and makes none), so the reading of
// links is checked here on the bytes Windows hands out; AtomicFile's link tests use real links
// where the system makes them.
TEST(SymbolicLinks, TargetsFromReparsePoints) {
    constexpr std::uint32_t kLink = 0xA000000Cu;
    constexpr std::uint32_t kJunction = 0xA0000003u;
    const std::string absolute = ReparseBytes(kLink, L"\\??\\C:\\Users\\M\u00fcller\\dotfiles\\options.lua",
                                              L"C:\\Users\\M\u00fcller\\dotfiles\\options.lua");
    std::string nameOutside = absolute;
    // Byte 9 is the high byte of SubstituteNameOffset (after 4 tag, 2 length and 2 reserved
    // bytes), so the offset becomes 0x1000, or 4096, far past the buffer's end.
    nameOutside[9] = 0x10; // the substitute name's offset moved past the data
    // A target of nullopt means the bytes must not be read as a link at all.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::wstring> target;
    } cases[] = {
        {"absolute link", absolute, L"C:\\Users\\M\u00fcller\\dotfiles\\options.lua"},
        {"relative link", ReparseBytes(kLink, L"..\\dotfiles\\\uc548\ub155.lua", L"..\\dotfiles\\\uc548\ub155.lua", 1),
         L"..\\dotfiles\\\uc548\ub155.lua"},
        {"link to a share", ReparseBytes(kLink, L"\\??\\UNC\\nas\\games\\options.lua", L""),
         L"\\\\nas\\games\\options.lua"},
        {"junction", ReparseBytes(kJunction, L"\\??\\D:\\Games\\DCS World", L"D:\\Games\\DCS World"),
         L"D:\\Games\\DCS World"},
        {"volume", ReparseBytes(kJunction, L"\\??\\Volume{0b1c}\\DCS", L""), L"\\\\?\\Volume{0b1c}\\DCS"},
        {"other reparse point", ReparseBytes(0x8000001Bu, L"\\??\\C:\\x", L""), std::nullopt},
        {"cut short", absolute.substr(0, absolute.size() - 2), std::nullopt},
        {"header only", absolute.substr(0, 12), std::nullopt},
        {"name outside the data", nameOutside, std::nullopt},
        {"empty name", ReparseBytes(kLink, L"", L""), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = LinkTargetFromReparseData(c.bytes);
        // Turns the found path into its wide text, so the optional is compared exactly, letter for
        // letter, with the expected target.
        EXPECT_EQ(found ? std::optional<std::wstring>(found->wstring()) : std::nullopt, c.target) << c.what;
    }
    // Plain files and missing ones are no links (Wine's way of showing a Linux link, too).
    test::TempDir dir;
    std::ofstream(dir.path() / "plain.lua") << "x";
    fs::path target;
    // A file that is not a reparse point and a path that does not exist both answer false.
    EXPECT_FALSE(ReadSymbolicLink(dir.path() / "plain.lua", target));
    EXPECT_FALSE(ReadSymbolicLink(dir.path() / "missing.lua", target));
}

// Starts the stand-in under the given file name; ended and waited for at the end.
class StandInProcess {
public:
    explicit StandInProcess(const fs::path& exe) {
        fs::create_directories(exe.parent_path());
        // The copy makes the process appear in the system's tables under exe's own file name and
        // folder; overwrite_existing lets a second start reuse the path.
        fs::copy_file(kStandIn, exe, fs::copy_options::overwrite_existing);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Quoted because the test paths contain spaces; it is passed as data() because
        // CreateProcessW may write into its command-line buffer.
        std::wstring command = L"\"" + exe.wstring() + L"\"";
        // The handles and id in info_ are valid only when CreateProcessW returned non-zero, which
        // started_ records.
        started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &info_) != 0;
    }
    ~StandInProcess() {
        // Without a started process, info_ holds no handles to end or close. Otherwise the process
        // is ended and waited for up to 10 seconds, so Windows no longer holds its executable open
        // when the test's temporary folder is removed.
        if (!started_) return;
        ::TerminateProcess(info_.hProcess, 0);
        ::WaitForSingleObject(info_.hProcess, 10000);
        ::CloseHandle(info_.hProcess);
        ::CloseHandle(info_.hThread);
    }
    bool Started() const { return started_; }
    // Zero when the start failed, since info_ is value-initialized.
    std::uint32_t Pid() const { return info_.dwProcessId; }

private:
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

TEST(ToolhelpProcessTable, FindsTheSimulatorByNameAndItsFullPath) {
    test::TempDir dir;
    // Letters of no single code page (Latin, Cyrillic, Hangul, beyond 16 bits): a path that went
    // through narrow text anywhere on its way would come out as question marks.
    const fs::path exe = dir.path() / fs::path(L"Eagle Dynamics M\u00fcller \u0414\u0438\u043c\u0430 \uc548\ub155 \U0001d11e") /
                         "bin" / "DCS.exe";
    StandInProcess simulator(exe);
    ASSERT_TRUE(simulator.Started());
    ToolhelpProcessTable table;
    bool found = false;
    // The scan matches the child by its pid; the listed name is the bare file name, without
    // folders.
    for (const auto& process : table.List()) {
        if (process.pid == simulator.Pid()) {
            EXPECT_EQ(process.name, "DCS.exe");
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // The full path must come back as wide text equal to the one started, letter for letter.
    EXPECT_EQ(table.ExecutablePath(simulator.Pid()).wstring(), exe.wstring());
    // On through the core: the lookup the run check makes, and the text a log line or a
    // setting gets.
    const fs::path looked = GetProcessPath(table, simulator.Pid());
    EXPECT_EQ(looked.wstring(), exe.wstring());
    // Only the tail is compared, because the temporary folder's prefix differs from run to run.
    // The expected bytes are the same folder name in UTF-8, including the four-byte sequence for
    // the character beyond 16 bits.
    EXPECT_TRUE(Utf8FromPath(looked).ends_with("Eagle Dynamics M\xc3\xbcller \xd0\x94\xd0\xb8\xd0\xbc\xd0\xb0 "
                                               "\xec\x95\x88\xeb\x85\x95 \xf0\x9d\x84\x9e\\bin\\DCS.exe"))
        << Utf8FromPath(looked);
    EXPECT_TRUE(SameInstallation(looked, exe));
    // An id no process has yields an empty path rather than an error.
    EXPECT_TRUE(table.ExecutablePath(0xFFFFFFF0u).empty()) << "a process that is not there has no path";
}

TEST(IpHelperUdpTable, ListsABoundSocketsPort) {
    WSADATA data;
    // Winsock must be started before any socket call in this test; WSACleanup at the end balances
    // it.
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at zero from value-initialization, so the system picks a free one, and
    // getsockname below reports which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int size = sizeof address;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // The port comes in network byte order and is turned to host order for the table lookup.
    const std::uint16_t port = ntohs(address.sin_port);
    IpHelperUdpTable table;
    EXPECT_TRUE(table.HasLocalPort(port));
    ::closesocket(s);
    // The same table object must now miss the port, so the test expects each HasLocalPort call to
    // read the system's current table.
    EXPECT_FALSE(table.HasLocalPort(port));
    ::WSACleanup();
}

TEST(WindowScheduler, RunsTimersAndPostedTasksOnItsThread) {
    WindowScheduler scheduler;
    // Every handler and task must run on this thread, the one that later runs the message loop.
    const auto self = std::this_thread::get_id();
    std::vector<std::string> events;
    int repeats = 0;
    // Timer 1 fires once, logs itself and arms repeating timer 2 at 10 ms. The third tick of timer
    // 2 kills it, logs "repeat x3" and ends the loop with code 7.
    scheduler.SetTimerHandler([&](int id) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        if (id == 2) {
            if (++repeats == 3) {
                scheduler.Kill(2);
                events.push_back("repeat x3");
                scheduler.Quit(7);
            }
            return;
        }
        events.push_back("timer " + std::to_string(id));
        scheduler.Arm(2, std::chrono::milliseconds(10), true);
    });
    scheduler.Arm(1, std::chrono::milliseconds(30), false);
    // Timer 9 is killed before the loop runs, so it must never fire: the expected event list has
    // no "timer 9".
    scheduler.Arm(9, std::chrono::milliseconds(20), false);
    scheduler.Kill(9);
    EXPECT_TRUE(scheduler.IsArmed(1));
    EXPECT_FALSE(scheduler.IsArmed(9));
    // Posted from another thread but expected to run on self. The join makes the task queued
    // before the loop starts, so it runs ahead of timer 1 at 30 ms, and "task" comes first.
    std::thread poster([&] { scheduler.Post([&] {
        EXPECT_EQ(std::this_thread::get_id(), self);
        events.push_back("task");
    }); });
    poster.join();
    // The static loop runs until Quit and returns the code passed to it.
    EXPECT_EQ(WindowScheduler::RunMessageLoop(), 7);
    EXPECT_EQ(events, (std::vector<std::string>{"task", "timer 1", "repeat x3"}));
    EXPECT_FALSE(scheduler.IsArmed(1)) << "a one-shot timer is disarmed once it fired";
}

// Runs the system's reg.exe as an installer or a pilot would; its exit code.
DWORD RunReg(const std::wstring& arguments) {
    // With no application name, CreateProcessW finds reg.exe through its usual search for the
    // first token of the command line.
    std::wstring command = L"reg.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Failure to start and a failed GetExitCodeProcess both return -1 (all bits set), which no
    // reg.exe run answers with.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return static_cast<DWORD>(-1);
    ::WaitForSingleObject(info.hProcess, 60000);
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    ::CloseHandle(info.hThread);
    return code;
}

TEST(WindowsInstallations, FindsTheInstallationTheRegistryNamesWithItsSavedGames) {
    test::TempDir dir;
    const fs::path install = dir.path() / fs::path(L"Eagle Dynamics \u00e9t\u00e9 M\u00fcller") / "DCS World";
    fs::create_directories(install / "bin");
    fs::create_directories(install / "Config");
    // The install folder counts as holding the simulator only because bin\DCS.exe exists; its
    // content does not matter.
    std::ofstream(install / "bin" / "DCS.exe") << "stand-in";
    // Never created, so discovery must drop it, though the registry names it.
    const fs::path notThere = dir.path() / "gone" / "DCS World OpenBeta";
    const std::wstring key = L"HKCU\\Software\\Eagle Dynamics\\DCS World";
    ASSERT_EQ(RunReg(L"add \"" + key + L"\" /v Path /d \"" + install.wstring() + L"\" /f"), 0u);
    // The value ends in one backslash. Under the usual Windows argument rules, two backslashes
    // before the closing quote become one, while a single one would escape the quote.
    ASSERT_EQ(RunReg(L"add \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DCS World OpenBeta_is1\""
                     L" /v InstallLocation /d \"" + notThere.wstring() + L"\\\\\" /f"), 0u);
    ASSERT_EQ(RunReg(L"add \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DCS World OpenBeta_is1\""
                     L" /v DisplayName /d \"DCS World OpenBeta\" /f"), 0u);

    const auto found = RegistryInstallations();
    EXPECT_NE(std::find(found.begin(), found.end(), install), found.end());
    // The registry listing does not check that folders exist; it only trims the separator.
    EXPECT_NE(std::find(found.begin(), found.end(), notThere), found.end()) << "the trailing separator is dropped";

    const auto savedGames = SavedGamesFolder();
    ASSERT_TRUE(savedGames);
    EXPECT_EQ(savedGames->filename(), "Saved Games");

    MemorySettingsStore settings;
    DiscoveryEnvironment env;
    // Saved Games is set inside the temporary folder, so the test does not depend on the user's
    // real profile.
    env.nativeSavedGames = dir.path() / fs::path(L"Saved Games \uc548\ub155");
    env.registryInstallations = &RegistryInstallations;
    CDCSFrameAndPosition discovery({}, settings, env);
    // Of the two registry entries, only the one whose folder holds bin\DCS.exe is kept.
    ASSERT_EQ(discovery.DiscoverInstallations(true), 1) << "only the folder that holds the simulator";
    EXPECT_EQ(discovery.GetInstallation(0).installPath, install);
    // The installation's Saved Games folder is the native Saved Games folder with DCS below it.
    EXPECT_EQ(discovery.GetInstallation(0).SavedGamesFolder(), *env.nativeSavedGames / "DCS");

    // Removes the test's registry entries afterwards; the exit codes are not checked.
    RunReg(L"delete \"" + key + L"\" /f");
    RunReg(L"delete \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DCS World OpenBeta_is1\" /f");
}

} // namespace
} // namespace vantrel::windows_platform
