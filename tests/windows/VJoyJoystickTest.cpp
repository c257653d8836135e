// vJoy's feeder library loaded at run time, against a stand-in library of the suite's (the real
// driver does not run under Wine) put where vJoy's installer would put it: the places looked in
// and their order, status row 8 for each reason the joystick cannot be used, and a client's
// values reaching the library's calls in vJoy's ranges.
#include "TestSupport.h"

#include "core/app/CVantrelController.h"
#include "core/contract/StringTable.h"
#include "core/devices/JoystickFeed.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/RecordingListener.h"
#include "platform/fake/VirtualScheduler.h"
#include "platform/windows/RegistryKey.h"
#include "platform/windows/joystick/VJoyJoystick.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;

const fs::path kStandInLibrary = fs::path(VANTREL_VJOY_STANDIN);

// A vJoy installation as its installer leaves one, in the test's own places: the uninstall entry
// under HKCU instead of HKLM, Program Files inside a temporary folder under a non-ASCII name.
class Installation {
public:
    Installation()
        : key_(L"Software\\VantrelTest\\vJoy" + std::to_wstring(::GetCurrentProcessId())),
          base_(temp_.path() / L"M\u00fcller \uc548\ub155") {
        places_.root = HKEY_CURRENT_USER;
        places_.uninstallKey = key_;
        places_.programFiles = base_ / L"Program Files";
        places_.systemSearch = false;
    }
    ~Installation() { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }

    const VJoyPlaces& places() const { return places_; }
    const fs::path& base() const { return base_; }
    fs::path ProgramFilesLibrary() const { return *places_.programFiles / L"vJoy" / L"x64"; }

    // The stand-in library in a folder, playing the driver as settings say.
    fs::path PutLibrary(const fs::path& folder, const std::string& settings) const {
        fs::create_directories(folder);
        fs::copy_file(kStandInLibrary, folder / L"vJoyInterface.dll", fs::copy_options::overwrite_existing);
        std::ofstream(folder / L"vjoy-standin.txt") << settings;
        return folder / L"vJoyInterface.dll";
    }
    void WriteEntry(const std::wstring& name, const std::wstring& value) const {
        RegistryKey entry = RegistryKey::Create(HKEY_CURRENT_USER, key_);
        ASSERT_TRUE(entry.WriteText(name, value));
    }

private:
    test::TempDir temp_;
    std::wstring key_;
    fs::path base_;
    VJoyPlaces places_;
};

std::vector<std::string> Calls(const fs::path& library) {
    std::ifstream in(library.parent_path() / L"calls.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(VJoyJoystick, LibraryIsTakenFromWhereTheInstallerPutsIt) {
    struct Case {
        const char* what;
        bool dllLocation, installLocation, programFiles, emptyDllLocation;
        const char* expected;  // the folder the library is loaded from
    };
    const Case cases[] = {
        {"the entry's DllX64Location first", true, true, true, false, "dll"},
        {"then its InstallLocation's x64 folder", false, true, true, false, "install"},
        {"then Program Files", false, false, true, false, "programfiles"},
        {"an entry naming a folder without the library", false, false, true, true, "programfiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation vjoy;
        const fs::path dll = vjoy.base() / L"vJoy" / L"x64";
        const fs::path install = vjoy.base() / L"Other vJoy";
        if (c.dllLocation) {
            vjoy.PutLibrary(dll, "enabled 1\n");
            vjoy.WriteEntry(L"DllX64Location", dll.wstring());
        }
        if (c.installLocation) {
            vjoy.PutLibrary(install / L"x64", "enabled 1\n");
            vjoy.WriteEntry(L"InstallLocation", L"\"" + install.wstring() + L"\\\"");
        }
        if (c.programFiles) vjoy.PutLibrary(vjoy.ProgramFilesLibrary(), "enabled 1\n");
        if (c.emptyDllLocation) {
            fs::create_directories(vjoy.base() / L"empty");
            vjoy.WriteEntry(L"DllX64Location", (vjoy.base() / L"empty").wstring());
        }
        const fs::path expected = std::string(c.expected) == "dll"       ? dll / L"vJoyInterface.dll"
                                  : std::string(c.expected) == "install" ? install / L"x64" / L"vJoyInterface.dll"
                                                                         : vjoy.ProgramFilesLibrary() / L"vJoyInterface.dll";
        {
            VJoyJoystick joystick(vjoy.places());
            ASSERT_FALSE(joystick.LibraryPath().empty());
            EXPECT_TRUE(fs::equivalent(joystick.LibraryPath(), expected)) << joystick.LibraryPath().string();
            EXPECT_TRUE(joystick.vJoyEnabled());
        }
        // The library that answered is the one that was loaded, once.
        EXPECT_EQ(Calls(expected), std::vector<std::string>{"loaded"});
    }
}

// Row 8 through the controller's own start-up, with the stand-in playing each state of vJoy.
TEST(VJoyJoystick, StatusRowSaysWhyTheJoystickCannotBeUsed) {
    struct Case {
        const char* what;
        const char* settings;  // nullptr: no library anywhere; "": a file that is not a library
        std::string status, description;
    };
    const Case cases[] = {
        {"not installed", nullptr, "N/A",
         "vJoy is not installed: install vJoy (64-bit) to use the virtual joystick."},
        {"installed but disabled", "enabled 0\ndevice 1 free\n", "N/A",
         "vJoy is installed but disabled: enable it in \"Configure vJoy\"."},
        {"every device owned by another program", "enabled 1\ndevice 1 busy 4321\ndevice 2 busy 0\n", "N/A",
         "Every vJoy device is in use by another program: 1 (process 4321), 2."},
        {"no device configured", "enabled 1\n", "N/A", "vJoy has no device: add one in \"Configure vJoy\"."},
        {"ready, one device held elsewhere", "enabled 1\nmanufacturer Stand-in maker\ndevice 1 free\ndevice 2 busy 77\n",
         "StandBy", "Virtual joystick <Stand-in maker> is ready for use. In use by another program: 2 (process 77)."},
        {"a file that is not a library", "", "N/A", "vJoy's library could not be loaded ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation vjoy;
        if (c.settings != nullptr && *c.settings != '\0') {
            vjoy.PutLibrary(vjoy.ProgramFilesLibrary(), c.settings);
        } else if (c.settings != nullptr) {
            fs::create_directories(vjoy.ProgramFilesLibrary());
            std::ofstream(vjoy.ProgramFilesLibrary() / L"vJoyInterface.dll") << "not a library";
        }
        VJoyJoystick joystick(vjoy.places());
        MemorySettingsStore settings;
        VirtualScheduler scheduler;
        RecordingListener listener;
        FakeProcessTable processes;
        ControllerEnvironment env;
        env.processes = &processes;
        env.joystick = &joystick;
        CVantrelController controller(settings, scheduler, listener, StartupOptions{}, env);
        controller.Start();
        scheduler.AdvanceBy(4000ms);
        const auto row = controller.Status().Snapshot().at(status_row::kJoystick);
        controller.Stop();
        EXPECT_EQ(row.status, c.status);
        if (c.settings != nullptr && *c.settings == '\0') {
            // The file and Windows' reason are named.
            EXPECT_EQ(row.description.rfind(c.description, 0), 0u) << row.description;
            EXPECT_NE(row.description.find("vJoyInterface.dll: "), std::string::npos) << row.description;
        } else {
            EXPECT_EQ(row.description, c.description);
        }
    }
}

// A client's messages in their wire form, fed as the client handler feeds them: buttons pressed
// for any value but 0, axes in vJoy's 0..32768 (held there above), hats centred (-1) for values
// outside their range; a device another program holds, a missing one and one outside 1..16 get
// no call. At the end the device taken is reset and let go.
TEST(VJoyJoystick, ClientValuesReachTheLibraryInVJoysRanges) {
    struct Case {
        JoystickInput input;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{1, 5, 1}, {"AcquireVJD 1 -> 1", "SetBtn 1 1 5"}},
        {{1, 5, 7}, {"SetBtn 1 1 5"}},
        {{1, 128, 0}, {"SetBtn 0 1 128"}},
        {{1, 1001, 16384}, {"SetAxis 16384 1 0x31"}},
        {{1, 1008, 32768}, {"SetAxis 32768 1 0x38"}},
        {{1, 1003, 70000}, {"SetAxis 32768 1 0x33"}},
        {{1, 1005, 0}, {"SetAxis 0 1 0x35"}},
        {{1, 2001, 2}, {"SetDiscPov 2 1 1"}},
        {{1, 2004, 9}, {"SetDiscPov -1 1 4"}},
        {{1, 2011, 27000}, {"SetContPov 27000 1 1"}},
        {{1, 2012, 0xFFFFFFFFu}, {"SetContPov -1 1 2"}},
        {{1, 2013, 36000}, {"SetContPov -1 1 3"}},
        {{1, 1000, 5}, {}},
        {{2, 5, 1}, {}},
        {{3, 5, 1}, {}},
        {{17, 5, 1}, {}},
    };
    Installation vjoy;
    const fs::path library = vjoy.PutLibrary(vjoy.ProgramFilesLibrary(), "enabled 1\ndevice 1 free\ndevice 2 busy 4321\n");
    std::vector<std::string> expected{"loaded"};
    {
        VJoyJoystick joystick(vjoy.places());
        ASSERT_TRUE(joystick.vJoyEnabled());
        for (const Case& c : cases) {
            const auto wire = EncodeJoystickPayload(c.input);
            const auto input = ParseJoystickPayload(wire);
            ASSERT_TRUE(input);
            FeedJoystick(joystick, *input);
            expected.insert(expected.end(), c.calls.begin(), c.calls.end());
            EXPECT_EQ(Calls(library), expected) << c.input.device << "," << c.input.code << "," << c.input.value;
        }
    }
    expected.insert(expected.end(), {"ResetVJD 1", "RelinquishVJD 1"});
    EXPECT_EQ(Calls(library), expected);
}

} // namespace
} // namespace vantrel::windows_platform
