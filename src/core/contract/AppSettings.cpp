/*
 * Gives each program setting a typed getter and setter over a SettingsStore, with its section,
 * name and default in one place. Numeric values are clamped to their ranges both when read and
 * when written, so a hand-edited or out-of-range stored value never reaches the rest of the
 * program. Flags are stored as 0 or 1 and read as "not 0". Window handles are kept as decimal
 * text. Manual installation paths are stored one per entry, named by a time in seconds.
 */
#include "core/contract/AppSettings.h"

#include "core/base/PathText.h"
#include "core/protocol/BmsBridgeFormat.h"

#include <algorithm>

namespace vantrel {

// The clamp runs on the 64-bit value before narrowing: a stored 5000000000 becomes 30 rather than
// wrapping to some other int.
int AppSettings::ClampCaptures(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, kMinCapturesPerSecond, kMaxCapturesPerSecond));
}

int AppSettings::CapturesPerSecond() const {
    // The default 2 is already inside 1..30; a stored 0 reads back as 1.
    return ClampCaptures(store_.ReadInt(kSettings, "SCPS", 2));
}

void AppSettings::SetCapturesPerSecond(int value) {
    // Storing 45 writes 30, so the stored value always matches what CapturesPerSecond reads back.
    store_.WriteInt(kSettings, "SCPS", ClampCaptures(value));
}

int AppSettings::ClampFrameQuality(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, kMinFrameQuality, kMaxFrameQuality));
}

int AppSettings::FrameQuality() const {
    // A stored 100 reads as 95 and a stored 0 as 5.
    return ClampFrameQuality(store_.ReadInt(kSettings, "FrameQuality", kDefaultFrameQuality));
}

void AppSettings::SetFrameQuality(int value) {
    store_.WriteInt(kSettings, "FrameQuality", ClampFrameQuality(value));
}

int AppSettings::MaxClients(int fallback) const {
    // The fallback is clamped as well, so MaxClients(0) returns 1 when nothing is stored.
    return static_cast<int>(std::clamp<int64_t>(store_.ReadInt(kSettings, "MaxClients", fallback), 1, 1024));
}

// Missing means on (default 1); any stored value other than 0 counts as on.
bool AppSettings::AutoUpdate() const { return store_.ReadInt(kSettings, "AutoUpdate", 1) != 0; }
void AppSettings::SetAutoUpdate(bool on) { store_.WriteInt(kSettings, "AutoUpdate", on ? 1 : 0); }

// Missing reads as "Off"; the setter stores the text as given, without checking it.
std::string AppSettings::Serial() const { return store_.ReadString(kSettings, "Serial", "Off"); }
void AppSettings::SetSerial(const std::string& value) { store_.WriteString(kSettings, "Serial", value); }

std::filesystem::path AppSettings::BmsBridgeFile() const {
    const std::string file = store_.ReadString(kSettings, "BmsBridgeFile", "");
    // Both a missing entry and an empty stored string fall back to VBMS_DEFAULT_FILE; the stored
    // text is UTF-8, turned into a path by PathFromUtf8.
    return PathFromUtf8(file.empty() ? std::string_view(VBMS_DEFAULT_FILE) : std::string_view(file));
}

Language AppSettings::UiLanguage() const {
    // Any non-zero MENU value reads as Korean; the setter writes only 1 or 0.
    return store_.ReadInt(kLanguage, "MENU", 0) != 0 ? Language::Korean : Language::English;
}
void AppSettings::SetUiLanguage(Language language) {
    store_.WriteInt(kLanguage, "MENU", language == Language::Korean ? 1 : 0);
}

// The handle is kept as decimal text, "0" when none is stored.
std::string AppSettings::MainWindowHandle() const { return store_.ReadString(kMainWindow, "HWND", "0"); }
void AppSettings::SetMainWindowHandle(const std::string& decimal) {
    store_.WriteString(kMainWindow, "HWND", decimal);
}

std::string AppSettings::CaptionLessWindow() const { return store_.ReadString(kCaptionLess, "HWND", "0"); }
void AppSettings::SetCaptionLessWindow(const std::string& decimal) {
    store_.WriteString(kCaptionLess, "HWND", decimal);
}
// Defaults are 8 and 31 when nothing is stored; these two values are not clamped.
int AppSettings::CaptionLessX() const { return static_cast<int>(store_.ReadInt(kCaptionLess, "X", 8)); }
int AppSettings::CaptionLessY() const { return static_cast<int>(store_.ReadInt(kCaptionLess, "Y", 31)); }
void AppSettings::SetCaptionLessFrame(int x, int y) {
    store_.WriteInt(kCaptionLess, "X", x);
    store_.WriteInt(kCaptionLess, "Y", y);
}

std::vector<std::pair<std::string, std::string>> AppSettings::ManualPaths() const {
    // Each pair is a stored name (a time in seconds) and its UTF-8 path, as the store lists the
    // section.
    return store_.Values(kManualPath);
}

std::string AppSettings::AddManualPath(const std::filesystem::path& path, int64_t secondsSince1970) {
    // Two paths added within one second would share a name; the second takes the next second.
    int64_t t = secondsSince1970;
    while (store_.ReadString(kManualPath, std::to_string(t))) ++t;
    // With 1000 and 1001 already taken, a call with 1000 stores the path under "1001"… the loop
    // stops at the first free name, here 1002.
    std::string name = std::to_string(t);
    // The path is stored as UTF-8, the same form ManualPaths returns.
    store_.WriteString(kManualPath, name, Utf8FromPath(path));
    return name;
}

// Takes the name AddManualPath returned or one listed by ManualPaths.
void AppSettings::RemoveManualPath(const std::string& name) { store_.Remove(kManualPath, name); }

}  // namespace vantrel
