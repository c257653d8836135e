#include "platform/linux/AutostartEntry.h"

#include <cstdlib>

#include "core/files/AtomicFile.h"

namespace vantrel::linux_platform {
namespace {

// An Exec argument: quoted when it holds anything but plain characters, with the characters the
// desktop entry format reserves inside quotes escaped.
std::string ExecArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The file's own escape rule then doubles every backslash.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::filesystem::path AutostartEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Relative values are invalid and ignored, as the base directory rules say.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".config";
    }
    return base / "autostart" / "vantrel.desktop";
}

std::string AutostartEntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vantrel\n"
           "Comment=Cockpit bridge for flight simulators, started with the desktop\n"
           "Exec=" + ExecArgument(programPath) + " " + kStartHiddenOption + "\n"
           "Icon=vantrel\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEnabled() {
    std::error_code ec;
    return std::filesystem::is_regular_file(AutostartEntryPath(), ec);
}

bool SetAutostart(bool enabled, const std::string& programPath) {
    const std::filesystem::path path = AutostartEntryPath();
    std::error_code ec;
    if (!enabled) {
        std::filesystem::remove(path, ec);
        return !ec;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    return WriteFileAtomically(path, AutostartEntryText(programPath));
}

}  // namespace vantrel::linux_platform
