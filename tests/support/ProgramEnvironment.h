#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace vantrel::test {

// The environment for a program a test starts: its own home, settings and runtime folders
// (the runtime folder must be private to its owner) and no display.
inline std::map<std::string, std::string> ProgramEnvironment(const std::filesystem::path& scratch,
                                                             const std::filesystem::path& home) {
    std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
    return {{"HOME", home.string()},
            {"XDG_CONFIG_HOME", (scratch / "config").string()},
            {"XDG_RUNTIME_DIR", scratch.string()},
            {"DISPLAY", ""},
            // Never the machine's system bus, where a firewalld would take the program's ports.
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (scratch / "no-system-bus").string()}};
}

}  // namespace vantrel::test
