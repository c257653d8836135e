/*
 * Reads processes from a /proc tree: List walks its numeric entries and names each process, while
 * ExecutablePath and WinePrefix look up one pid's folder when asked. All of them go through the
 * same helpers, which read argv[0] from cmdline, the exe link and the environment. Each helper
 * returns empty or nothing rather than failing when a process vanishes mid-read. A Windows-style
 * argv[0] marks a Wine process, and its prefix, and so its mapped path, is taken only from this
 * user's processes.
 */
#include "platform/linux/ProcProcessTable.h"

#include "platform/linux/ReadSmallFile.h"

#include "core/sim/InstallationWine.h"
#include "core/sim/SameInstallation.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantrel::linux_platform {

namespace fs = std::filesystem;

// from_chars takes digits only, so "self", "12a" (stopping before the end) or a value beyond the
// uint32 range give nothing, while "1234" gives 1234; an empty name is refused too.
std::optional<std::uint32_t> ParsePid(std::string_view name) {
    std::uint32_t pid = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, pid);
    if (ec != std::errc{} || ptr != end || name.empty()) return std::nullopt;
    return pid;
}

std::string FirstArgument(const fs::path& processDir) {
    auto cmdline = ReadSmallFile(processDir / "cmdline");
    if (!cmdline) return {};
    // cmdline holds the arguments separated by NULs; when there is no NUL, find yields npos and
    // the whole text is kept.
    return cmdline->substr(0, cmdline->find('\0'));
}

std::string ExecutableLink(const fs::path& processDir) {
    std::error_code ec;
    fs::path target = fs::read_symlink(processDir / "exe", ec);
    if (ec) return {};
    std::string text = target.string();
    // An executable replaced on disk since the process started.
    constexpr std::string_view kDeleted = " (deleted)";
    // The size test leaves a link that is nothing but the mark itself unchanged.
    if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
    return text;
}

bool OwnedByThisUser(const fs::path& processDir) {
    struct stat owner {};
    // The owner of the /proc/<pid> folder is the process's user, compared with the effective uid;
    // a failed stat counts as not owned.
    return ::stat(processDir.c_str(), &owner) == 0 && owner.st_uid == ::geteuid();
}

namespace {

// Scans NUL-separated NAME=value entries and returns the first whose name matches exactly: for
// HOME, "HOMEDIR=/x" is skipped because the character after the name is not '=', and
// "HOME=/home/a" gives "/home/a"; "HOME=" gives an empty value, not nothing.
std::optional<std::string> EnvironmentValue(const std::string& environ, std::string_view name) {
    std::size_t start = 0;
    while (start < environ.size()) {
        std::size_t end = environ.find('\0', start);
        if (end == std::string::npos) end = environ.size();
        std::string_view entry(environ.data() + start, end - start);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

bool IsWindowsPath(std::string_view path) {
    // Example: "C:\Games\x.exe" and "z:/x.exe" count as Windows paths, "/usr/bin/wine" does not.
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive || path.find('\\') != std::string_view::npos;
}

std::string_view LastPathComponent(std::string_view path) {
    auto slash = path.find_last_of("\\/");
    // Example: "C:\Games\DCS.exe" gives "DCS.exe"; a path that ends in a separator gives an empty
    // name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ProcProcessTable::ProcProcessTable(fs::path procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<ProcessEntry> ProcProcessTable::List() const {
    std::vector<ProcessEntry> processes;
    std::error_code ec;
    // An iteration error ends the loop quietly, keeping what was gathered so far.
    for (fs::directory_iterator it(procRoot_, ec), end; !ec && it != end; it.increment(ec)) {
        auto pid = ParsePid(it->path().filename().string());
        // Entries such as "self" are not processes.
        if (!pid) continue;
        std::string argv0 = FirstArgument(it->path());
        std::string name;
        // Names are tried in order: a Windows argv[0], then the exe link, then comm, which remains
        // when the link cannot be read.
        if (IsWindowsPath(argv0)) {
            name = LastPathComponent(argv0);
        } else if (std::string exe = ExecutableLink(it->path()); !exe.empty()) {
            name = LastPathComponent(exe);
        } else if (auto comm = ReadSmallFile(it->path() / "comm")) {
            // comm ends in a newline, which is cut off here.
            name = comm->substr(0, comm->find('\n'));
        } else {
            continue; // gone since the listing
        }
        processes.push_back(ProcessEntry{*pid, std::move(name)});
    }
    // Directory order is unspecified, so the list is sorted by pid.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

fs::path ProcProcessTable::WinePrefix(std::uint32_t pid) const {
    const fs::path processDir = procRoot_ / std::to_string(pid);
    if (!IsWindowsPath(FirstArgument(processDir))) return {};
    // The prefix comes from the process's own environment, so another user's process could
    // point the program at any folder; only this user's processes are taken at their word.
    if (!OwnedByThisUser(processDir)) return {};
    auto environ = ReadSmallFile(processDir / "environ");
    if (!environ) return {};
    // WINEPREFIX wins when set and non-empty; otherwise a non-empty HOME gives $HOME/.wine, and
    // with neither the result is empty.
    if (auto wine = EnvironmentValue(*environ, "WINEPREFIX"); wine && !wine->empty()) return fs::path(*wine);
    if (auto home = EnvironmentValue(*environ, "HOME"); home && !home->empty()) return fs::path(*home) / ".wine";
    return {};
}

fs::path ProcProcessTable::ExecutablePath(std::uint32_t pid) const {
    const fs::path processDir = procRoot_ / std::to_string(pid);
    std::string argv0 = FirstArgument(processDir);
    if (IsWindowsPath(argv0)) {
        // WinePrefix repeats the argv[0] and ownership checks, so another user's Wine process gets
        // an empty path.
        const fs::path prefix = WinePrefix(pid);
        if (prefix.empty()) return {};
        // The one mapper of Windows paths: drive links of the prefix, names in any letter case.
        auto mapped = MapWindowsPath(prefix, argv0);
        if (!mapped) return {};
        return RealLocation(*mapped);
    }
    // For a non-Windows argv[0] the exe link is used, which is empty when unreadable.
    return fs::path(ExecutableLink(processDir));
}

} // namespace vantrel::linux_platform
