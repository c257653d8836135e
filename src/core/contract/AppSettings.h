#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/contract/StringTable.h"
#include "core/platform/SettingsStore.h"

namespace vantrel {

// The program's settings with their sections, names, types and defaults, over a SettingsStore.
class AppSettings {
public:
    static constexpr const char* kSettings = "Settings";
    static constexpr const char* kLanguage = "LANGUAGE";
    static constexpr const char* kMainWindow = "MainWindow";
    static constexpr const char* kCaptionLess = "CAPTION_LESS";
    static constexpr const char* kManualPath = "ManualPath";

    static constexpr int kMinCapturesPerSecond = 1;
    static constexpr int kMaxCapturesPerSecond = 30;

    explicit AppSettings(SettingsStore& store) : store_(store) {}

    // Screen captures per second as stored (default 2); ClampCaptures gives the value in use.
    int CapturesPerSecond() const;
    void SetCapturesPerSecond(int value);  // stores the clamped value
    static int ClampCaptures(int64_t value);

    // The frames' JPEG quality (Settings/FrameQuality, default 20): higher costs more bytes per
    // frame, for pilots on good Wi-Fi. Clamped to kMinFrameQuality..kMaxFrameQuality.
    static constexpr int kDefaultFrameQuality = 20;
    static constexpr int kMinFrameQuality = 5;
    static constexpr int kMaxFrameQuality = 95;
    int FrameQuality() const;
    void SetFrameQuality(int value); // stores the clamped value
    static int ClampFrameQuality(int64_t value);

    // Companion clients served at once (Settings/MaxClients); fallback when not stored, and
    // clamped to 1..1024.
    int MaxClients(int fallback) const;

    bool AutoUpdate() const;
    void SetAutoUpdate(bool on);

    // "Off", "Auto" or a serial port name.
    std::string Serial() const;
    void SetSerial(const std::string& value);

    // The file vantrel-bms-bridge.exe writes the Falcon BMS DED to (default /dev/shm/vantrel-bms).
    std::filesystem::path BmsBridgeFile() const;

    // The user interface's language: Korean when MENU is not 0.
    Language UiLanguage() const;
    void SetUiLanguage(Language language);

    std::string MainWindowHandle() const;
    void SetMainWindowHandle(const std::string& decimal);

    std::string CaptionLessWindow() const;
    void SetCaptionLessWindow(const std::string& decimal);
    int CaptionLessX() const;
    int CaptionLessY() const;
    void SetCaptionLessFrame(int x, int y);

    // Installation folders added by hand, each named by the time it was added (seconds since 1970).
    std::vector<std::pair<std::string, std::string>> ManualPaths() const;
    // Adds a path under the given time, moving on to the next free second when taken; returns the name.
    std::string AddManualPath(const std::filesystem::path& path, int64_t secondsSince1970);
    void RemoveManualPath(const std::string& name);

    SettingsStore& Store() { return store_; }

private:
    SettingsStore& store_;
};

}  // namespace vantrel
