// Falcon BMS's named shared memory read directly under Wine: areas the test makes itself, and a
// stand-in "Falcon BMS.exe" whose DED reaches the controller's mirror as on Linux.
#include "TestSupport.h"

#include "core/app/CVantrelController.h"
#include "core/bms/FalconService.h"
#include "core/protocol/BmsBridgeFormat.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"
#include "platform/windows/IpHelperUdpTable.h"
#include "platform/windows/MappedFalconMemory.h"
#include "platform/windows/net/WinsockNetworkFactory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;

// A named area of the given size, made by the test as the simulator would make it.
class Area {
public:
    Area(const wchar_t* name, DWORD size)
        : handle_(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name)) {
        if (handle_ != nullptr) view_ = static_cast<unsigned char*>(::MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~Area() {
        if (view_ != nullptr) ::UnmapViewOfFile(view_);
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;
    unsigned char* View() const { return view_; }

private:
    HANDLE handle_;
    unsigned char* view_ = nullptr;
};

TEST(MappedFalconMemory, ReadsTheDedOnlyWhenBothAreasAreThere) {
    struct Case {
        const char* what;
        DWORD firstSize;   // 0: not made
        DWORD secondSize;
        bool read;
    };
    const Case cases[] = {
        {"neither area", 0, 0, false},
        {"the flight data without the second area", 4096, 0, false},
        {"the second area alone", 0, 4096, false},
        {"both", 4096, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Area> first, second;
        if (c.firstSize != 0) first.emplace(MappedFalconMemory::kFlightDataArea, c.firstSize);
        if (c.secondSize != 0) second.emplace(MappedFalconMemory::kSecondArea, c.secondSize);
        if (first) {
            ASSERT_NE(first->View(), nullptr);
            std::memcpy(first->View() + VBMS_AREA_DED_TEXT, "UHF  242.00", 11);
            first->View()[VBMS_AREA_DED_MARKS] = 2;
        }
        MappedFalconMemory falcon;
        const auto ded = falcon.ReadDed();
        ASSERT_EQ(ded.has_value(), c.read);
        if (!ded) continue;
        EXPECT_EQ(std::string(ded->text.begin(), ded->text.begin() + 11), "UHF  242.00");
        EXPECT_EQ(ded->marks[0], 2);
        // The view is live: a later change in the simulator is read, not a copy taken at opening.
        std::memcpy(first->View() + VBMS_AREA_DED_TEXT, "VHF", 3);
        EXPECT_EQ(falcon.ReadDed()->text[0], 'V');
    }
}

// The DED file the stand-in copies into its area: 130 bytes of text, then 130 of marks.
void WriteDed(const fs::path& file, const std::vector<std::string>& lines, std::size_t invertedLine) {
    std::string text(130, ' ');
    std::string marks(130, ' ');
    for (std::size_t i = 0; i < lines.size() && i < 5; ++i) text.replace(26 * i, lines[i].size(), lines[i]);
    for (std::size_t c = 0; c < 24; ++c) marks[26 * invertedLine + c] = 2;
    const fs::path temp = fs::path(file).concat(".new");
    std::ofstream(temp, std::ios::binary) << text << marks;
    fs::rename(temp, file);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

std::string MirrorLine(const CVantrelController& controller, std::size_t line) {
    const auto b = controller.Mirror().Snapshot();
    const auto at = b.begin() + static_cast<long>(FalconMirror::kTextOffset + 26 * line);
    return std::string(at, at + 24);
}

FalconReader* Reader(CVantrelController& controller) {
    FalconService* falcon = controller.Services().Find<FalconService>();
    return falcon ? &falcon->Reader() : nullptr;
}

// The stand-in simulator, started as Windows starts a program; ended by the test.
class StandInFalcon {
public:
    StandInFalcon(const fs::path& exe, const fs::path& dedFile) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe.wstring() + L"\" \"" + dedFile.wstring() + L"\" 600";
        started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &info_) != 0;
    }
    ~StandInFalcon() { End(); }
    StandInFalcon(const StandInFalcon&) = delete;
    StandInFalcon& operator=(const StandInFalcon&) = delete;
    bool Started() const { return started_; }
    void End() {
        if (!started_) return;
        ::TerminateProcess(info_.hProcess, 0);
        ::WaitForSingleObject(info_.hProcess, 10000);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
        started_ = false;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

TEST(MappedFalconMemory, StandInDedReachesTheMirrorWhileItsProcessRuns) {
    test::TempDir scratch;
    const fs::path dedFile = scratch.path() / "ded.bin";
    WriteDed(dedFile, {"\x01" "UHF  242.00  STPT \x02" "8\x02", "  VHF  1    10:15:36", "", "  M1 3 C  7 ^ 0.0", "T 75X"}, 0);

    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    RecordingListener listener;
    FakeProcessTable processes;  // no DCS.exe
    WinsockNetworkFactory network;  // the simulator link, which takes the aircraft
    IpHelperUdpTable udpTable;
    MappedFalconMemory falcon;
    ControllerEnvironment env;
    env.discovery = DiscoveryEnvironment{scratch.path(), "pilot", [] { return uint64_t{1700000000}; }};
    env.network = &network;
    env.udpTable = &udpTable;
    env.clientBindAddress = kLoopbackAddress;
    env.processes = &processes;
    env.falcon = &falcon;
    CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
    controller.Start();
    scheduler.AdvanceBy(4000ms);  // the run check has started the reader
    ASSERT_NE(Reader(controller), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Reader(controller)->CurrentPhase() == FalconReader::kNotRunning; }, 10s));
    EXPECT_EQ(listener.Planes(), std::vector<int>{});

    StandInFalcon standIn(fs::path(VANTREL_FALCON_STANDIN), dedFile);
    ASSERT_TRUE(standIn.Started());

    // Plane 7 and its status row, then the DED with the arrows and asterisks shown as '"' and '*'.
    ASSERT_TRUE(WaitFor([&] { return listener.Planes() == std::vector<int>{7}; }, 30s));
    scheduler.RunPosted();
    const auto planeRow = controller.Status().Snapshot().at(status_row::kPlane);
    EXPECT_EQ(planeRow.status, "Success");
    EXPECT_EQ(planeRow.description, "F/16C Viper for BMS");
    ASSERT_TRUE(WaitFor([&] { return MirrorLine(controller, 0) == "\"UHF  242.00  STPT *8*  "; }, 30s))
        << MirrorLine(controller, 0);
    EXPECT_EQ(MirrorLine(controller, 1), "  VHF  1    10:15:36    ");
    EXPECT_EQ(MirrorLine(controller, 3), "  M1 3 C  7 ^ 0.0       ");
    const auto mirror = controller.Mirror().Snapshot();
    EXPECT_EQ(mirror[FalconMirror::kMarksOffset], 2);
    EXPECT_EQ(mirror[FalconMirror::kMarksOffset + 26], ' ');

    // A new page in the simulator reaches the mirror.
    WriteDed(dedFile, {"  CNI", "\x01" "COM1 \x02" "305.00\x02"}, 1);
    ASSERT_TRUE(WaitFor([&] { return MirrorLine(controller, 1) == "\"COM1 *305.00*          "; }, 30s))
        << MirrorLine(controller, 1);

    // The simulator ends: aircraft 0 once, the mirror keeps the last DED, and the areas are let
    // go, so that nothing of the simulator's is held open after it.
    standIn.End();
    ASSERT_TRUE(WaitFor([&] { return listener.Planes() == std::vector<int>{7, 0}; }, 30s));
    EXPECT_EQ(MirrorLine(controller, 1), "\"COM1 *305.00*          ");
    controller.Stop();
    HANDLE left = ::OpenFileMappingW(FILE_MAP_READ, FALSE, MappedFalconMemory::kFlightDataArea);
    EXPECT_EQ(left, nullptr);
    if (left != nullptr) ::CloseHandle(left);
}

} // namespace
} // namespace vantrel::windows_platform
