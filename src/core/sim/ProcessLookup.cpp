/*
 * Finds processes by name in a ProcessTable listing, ignoring ASCII case and skipping ids 0 to 4,
 * and asks the table for a process's executable path.
 */
#include "core/sim/ProcessLookup.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kLastSystemPid = 4;

char Lower(char c) {
    // ASCII only; other bytes are unchanged, so non-ASCII letters must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

} // namespace

std::optional<std::uint32_t> FindProcessByName(const ProcessTable& processes, std::string_view name) {
    return FindProcessByName(processes.List(), name);
}

std::optional<std::uint32_t> FindProcessByName(const std::vector<ProcessEntry>& listing,
                                               std::string_view name) {
    // A prefix match: "DCS.exe" also matches a longer name that begins with it. A trailing '%' is
    // stripped first, and what remains must be at least two characters.
    if (!name.empty() && name.back() == '%') name.remove_suffix(1);
    if (name.size() < 2) return std::nullopt;
    for (const auto& process : listing) {
        // The first match in listing order wins.
        if (process.pid <= kLastSystemPid) continue;
        if (StartsWithIgnoringCase(process.name, name)) return process.pid;
    }
    return std::nullopt;
}

std::filesystem::path GetProcessPathByName(const ProcessTable& processes, std::string_view name) {
    for (const auto& process : processes.List()) {
        if (process.pid <= kLastSystemPid) continue;
        // Equal length plus a case-insensitive prefix means the whole name is equal.
        if (process.name.size() == name.size() && StartsWithIgnoringCase(process.name, name)) {
            return GetProcessPath(processes, process.pid);
        }
    }
    return {};
}

std::filesystem::path GetProcessPath(const ProcessTable& processes, std::uint32_t pid) {
    // Ids up to 3 return empty without asking the table.
    if (pid <= 3) return {};
    return processes.ExecutablePath(pid);
}

} // namespace vantrel
