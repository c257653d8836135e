/*
 * Loads vJoy's feeder library at run time, resolves its exports into a Calls table, and forwards
 * the joystick calls to it under one mutex. The constructor tries each path from VJoyLibraryPaths,
 * then, if allowed, a system search, and keeps the first library that exports the required calls.
 * Each refusal is logged, and the first one becomes the problem that WhyNotEnabled reports.
 * AcquireVJD records the devices it takes in acquired_, and the destructor uses that record to
 * reset and release them. Device, button, usage and hat numbers are range-checked before the
 * library sees them.
 */
#include "platform/windows/joystick/VJoyJoystick.h"

#include "core/base/PathText.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <utility>

namespace vantrel::windows_platform {

namespace {

// Devices 1 to 16 map to slots 0 to 15 of the 16-entry arrays acquired_ and toldHeld_, so device
// 16 is slot 15.
constexpr std::uint32_t kFirstDevice = 1;
constexpr std::uint32_t kLastDevice = 16;
// The top of the axis range (32768), where SetAxis clamps larger values.
constexpr LONG kAxisMax = 0x8000;
constexpr std::uint32_t kFirstUsage = 0x30;  // X
constexpr std::uint32_t kLastUsage = 0x38;   // wheel
constexpr std::uint32_t kHats = 4;
constexpr std::uint32_t kButtons = 128;

// GetVJDStatus's answers (vJoy's enum VjdStat).
enum VjdStatus : int { kOwn = 0, kFree = 1, kBusy = 2, kMissing = 3 };

// GetProcAddress returns a generic FARPROC. memcpy copies its bits into the typed pointer, and the
// static_assert makes sure both have the same size. A missing export gives null, which Load
// checks.
template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
    FARPROC found = ::GetProcAddress(module, name);
    Fn fn = nullptr;
    static_assert(sizeof fn == sizeof found);
    if (found != nullptr) std::memcpy(&fn, &found, sizeof fn);
    return fn;
}

// Range checks run before the lock, so an out-of-range number never reaches the library.
bool InRange(std::uint32_t device) { return device >= kFirstDevice && device <= kLastDevice; }

} // namespace

// vJoy's C calls as vJoyInterface.h declares them (one calling convention on x64).
struct VJoyJoystick::Calls {
    // A pointer stays null when the library lacks that export; only the ones Load checks are sure
    // to be set.
    BOOL (*vJoyEnabled)() = nullptr;
    void* (*GetvJoyManufacturerString)() = nullptr;
    int (*GetVJDStatus)(UINT) = nullptr;
    int (*GetOwnerPid)(UINT) = nullptr;
    BOOL (*AcquireVJD)(UINT) = nullptr;
    void (*RelinquishVJD)(UINT) = nullptr;
    BOOL (*ResetVJD)(UINT) = nullptr;
    BOOL (*SetAxis)(LONG, UINT, UINT) = nullptr;
    BOOL (*SetBtn)(BOOL, UINT, UCHAR) = nullptr;
    BOOL (*SetDiscPov)(int, UINT, UCHAR) = nullptr;
    BOOL (*SetContPov)(DWORD, UINT, UCHAR) = nullptr;
};

VJoyJoystick::VJoyJoystick(const VJoyPlaces& places, Logger log) : log_(std::move(log)) {
    // Every refusal is logged, but only the first one replaces NotInstalled, so problem_ names the
    // first library that failed.
    const auto refused = [this](const std::filesystem::path& path, const std::string& why) {
        log_.Warning("vJoy: " + Utf8FromPath(path) + ": " + why);
        if (problem_.kind == JoystickProblem::Kind::NotInstalled)
            problem_ = {JoystickProblem::Kind::LibraryUnusable, Utf8FromPath(path) + ": " + why};
    };
    for (const std::filesystem::path& path : VJoyLibraryPaths(places)) {
        std::error_code error;
        // The error_code overload makes an unreadable path a skip instead of a throw. A missing
        // file counts as not installed, not as a refusal.
        if (!std::filesystem::is_regular_file(path, error)) continue;
        // Its own dependencies are looked for beside it and in System32.
        HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (module == nullptr) {
            // A file that exists but will not load counts as refused, with the system's error
            // text.
            refused(path, SystemErrorText(::GetLastError()));
            continue;
        }
        if (Load(module, path)) return;
        refused(path, "not vJoy's feeder library (a call is missing)");
    }
    if (places.systemSearch) {
        HMODULE module = ::LoadLibraryExW(L"vJoyInterface.dll", nullptr,
                                          LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module != nullptr) {
            // Asks for the loaded module's real path for the log and for LibraryPath; size is the
            // number of characters copied.
            wchar_t name[MAX_PATH * 4] = {};
            const DWORD size = ::GetModuleFileNameW(module, name, static_cast<DWORD>(std::size(name)));
            const std::filesystem::path path(std::wstring(name, size));
            if (Load(module, path)) return;
            refused(path, "not vJoy's feeder library (a call is missing)");
        }
    }
    // Logged only when no library was found and none was refused.
    if (problem_.kind == JoystickProblem::Kind::NotInstalled) log_.Info("vJoy: not installed");
}

bool VJoyJoystick::Load(HMODULE module, const std::filesystem::path& path) {
    // The table is built in a local pointer and stored only on success. So a non-null module_
    // always comes with calls_ holding the five required calls, and the other methods call those
    // without checking.
    auto calls = std::make_unique<Calls>();
    calls->vJoyEnabled = Resolve<decltype(calls->vJoyEnabled)>(module, "vJoyEnabled");
    calls->GetvJoyManufacturerString = Resolve<decltype(calls->GetvJoyManufacturerString)>(module, "GetvJoyManufacturerString");
    calls->GetVJDStatus = Resolve<decltype(calls->GetVJDStatus)>(module, "GetVJDStatus");
    calls->GetOwnerPid = Resolve<decltype(calls->GetOwnerPid)>(module, "GetOwnerPid");
    calls->AcquireVJD = Resolve<decltype(calls->AcquireVJD)>(module, "AcquireVJD");
    calls->RelinquishVJD = Resolve<decltype(calls->RelinquishVJD)>(module, "RelinquishVJD");
    calls->ResetVJD = Resolve<decltype(calls->ResetVJD)>(module, "ResetVJD");
    calls->SetAxis = Resolve<decltype(calls->SetAxis)>(module, "SetAxis");
    calls->SetBtn = Resolve<decltype(calls->SetBtn)>(module, "SetBtn");
    calls->SetDiscPov = Resolve<decltype(calls->SetDiscPov)>(module, "SetDiscPov");
    calls->SetContPov = Resolve<decltype(calls->SetContPov)>(module, "SetContPov");
    // Without these the library cannot be vJoy's; the hats and the rest are optional.
    if (!calls->vJoyEnabled || !calls->GetVJDStatus || !calls->AcquireVJD || !calls->SetAxis || !calls->SetBtn) {
        ::FreeLibrary(module);
        return false;
    }
    module_ = module;
    path_ = path;
    calls_ = std::move(calls);
    log_.Info("vJoy: " + Utf8FromPath(path));
    return true;
}

VJoyJoystick::~VJoyJoystick() {
    // With no library loaded, no device was ever taken.
    if (module_ == nullptr) return;
    // Buttons left pressed would stay pressed for the game.
    for (std::uint32_t device = kFirstDevice; device <= kLastDevice; ++device) {
        // Only devices this program took are reset and released; devices other programs hold are
        // left alone.
        if (!acquired_[device - kFirstDevice]) continue;
        if (calls_->ResetVJD) calls_->ResetVJD(device);
        if (calls_->RelinquishVJD) calls_->RelinquishVJD(device);
    }
    ::FreeLibrary(module_);
}

bool VJoyJoystick::vJoyEnabled() {
    std::lock_guard lock(mutex_);
    // vJoyEnabled is one of the required calls, so it is called unchecked once a library is
    // loaded.
    return module_ != nullptr && calls_->vJoyEnabled() != FALSE;
}

std::optional<std::string> VJoyJoystick::GetvJoyManufacturerString() {
    std::lock_guard lock(mutex_);
    if (module_ == nullptr || !calls_->GetvJoyManufacturerString) return std::nullopt;
    // The driver's own text, which the library keeps.
    const auto* text = static_cast<const wchar_t*>(calls_->GetvJoyManufacturerString());
    if (text == nullptr || *text == L'\0') return std::nullopt;
    // Reads at most 256 wide characters, so longer text is cut there.
    return Narrow(std::wstring_view(text, ::wcsnlen(text, 256)));
}

JoystickProblem VJoyJoystick::WhyNotEnabled() {
    std::lock_guard lock(mutex_);
    // With no library, the answer is NotInstalled or the first refusal; with a library loaded, it
    // is always Disabled.
    if (module_ == nullptr) return problem_;
    return {JoystickProblem::Kind::Disabled, {}};
}

std::optional<JoystickDevices> VJoyJoystick::Devices() {
    std::lock_guard lock(mutex_);
    if (module_ == nullptr) return std::nullopt;
    JoystickDevices out;
    for (std::uint32_t device = kFirstDevice; device <= kLastDevice; ++device) {
        // Devices that are missing, or in any status not listed here, go into neither list. The
        // owner is 0 when unknown or when GetOwnerPid is absent.
        const int status = calls_->GetVJDStatus(device);
        if (status == kOwn || status == kFree) {
            out.usable.push_back(device);
        } else if (status == kBusy) {
            const int owner = calls_->GetOwnerPid ? calls_->GetOwnerPid(device) : 0;
            out.held.push_back({device, owner > 0 ? static_cast<std::uint32_t>(owner) : 0u});
        }
    }
    return out;
}

bool VJoyJoystick::AcquireVJD(std::uint32_t device) {
    if (!InRange(device)) return false;
    std::lock_guard lock(mutex_);
    if (module_ == nullptr) return false;
    const std::size_t slot = device - kFirstDevice;
    // Once a device is taken, later calls are answered from acquired_ without asking the library.
    if (acquired_[slot]) return true;
    // Asked every time: a device another program lets go of is taken at its next message.
    const int status = calls_->GetVJDStatus(device);
    // kOwn counts as already ours without calling AcquireVJD. kFree needs AcquireVJD to succeed,
    // and if it fails the method returns false without logging.
    if (status == kOwn || (status == kFree && calls_->AcquireVJD(device) != FALSE)) {
        acquired_[slot] = true;
        log_.Info("vJoy: device " + std::to_string(device) + " taken");
        return true;
    }
    // Warns only once per device; later busy answers drop input silently.
    if (status == kBusy && !toldHeld_[slot]) {
        toldHeld_[slot] = true;
        const int owner = calls_->GetOwnerPid ? calls_->GetOwnerPid(device) : 0;
        log_.Warning("vJoy: device " + std::to_string(device) + " is in use by another program" +
                     (owner > 0 ? " (process " + std::to_string(owner) + ")" : std::string()) +
                     "; its input is dropped until it is free");
    }
    return false;
}

bool VJoyJoystick::SetBtn(std::uint32_t value, std::uint32_t device, std::uint32_t button) {
    // Buttons 1..128 fit in the UCHAR the library takes.
    if (!InRange(device) || button < 1 || button > kButtons) return false;
    std::lock_guard lock(mutex_);
    if (module_ == nullptr) return false;
    return calls_->SetBtn(value != 0 ? TRUE : FALSE, device, static_cast<UCHAR>(button)) != FALSE;
}

bool VJoyJoystick::SetAxis(std::uint32_t value, std::uint32_t device, std::uint32_t usage) {
    if (!InRange(device) || usage < kFirstUsage || usage > kLastUsage) return false;
    std::lock_guard lock(mutex_);
    if (module_ == nullptr) return false;
    // For example, 40000 becomes 32768, while 16384 passes unchanged.
    const LONG position = static_cast<LONG>(std::min<std::uint32_t>(value, kAxisMax));
    return calls_->SetAxis(position, device, usage) != FALSE;
}

bool VJoyJoystick::SetDiscPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) {
    if (!InRange(device) || pov < 1 || pov > kHats) return false;
    std::lock_guard lock(mutex_);
    // Hats are optional, so a library without SetDiscPov answers false.
    if (module_ == nullptr || !calls_->SetDiscPov) return false;
    // For example, 2 passes as 2, while 5 or 4294967295 becomes -1.
    const int direction = value <= 3 ? static_cast<int>(value) : -1;
    return calls_->SetDiscPov(direction, device, static_cast<UCHAR>(pov)) != FALSE;
}

bool VJoyJoystick::SetContPov(std::uint32_t value, std::uint32_t device, std::uint32_t pov) {
    if (!InRange(device) || pov < 1 || pov > kHats) return false;
    std::lock_guard lock(mutex_);
    if (module_ == nullptr || !calls_->SetContPov) return false;
    // For example, 9000 passes unchanged, while 36000 becomes 0xFFFFFFFF.
    const DWORD angle = value <= 35999 ? value : 0xFFFFFFFFu;
    return calls_->SetContPov(angle, device, static_cast<UCHAR>(pov)) != FALSE;
}

} // namespace vantrel::windows_platform
