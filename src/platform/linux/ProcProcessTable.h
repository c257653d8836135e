#pragma once
#include "core/platform/ProcessTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::linux_platform {

// Processes from a /proc tree. A Wine process is known by the Windows executable path in its
// argv[0] ("C:\...\bin\DCS.exe"): its name is that path's last component and its path the same
// file seen through its prefix's drive links ($WINEPREFIX/dosdevices, ~/.wine by default).
// Other processes are named after their executable file. The Windows path of another user's
// process is not mapped: its prefix could name any folder.
class ProcProcessTable : public ProcessTable {
public:
    explicit ProcProcessTable(std::filesystem::path procRoot = "/proc");

    std::vector<ProcessEntry> List() const override;
    std::filesystem::path ExecutablePath(std::uint32_t pid) const override;
    std::filesystem::path WinePrefix(std::uint32_t pid) const override;

private:
    std::filesystem::path procRoot_;
};

// Facts of one process from its /proc folder, for every reader of /proc.
// The process id a /proc entry names; nothing for any other entry.
std::optional<std::uint32_t> ParsePid(std::string_view name);
// argv[0]; empty for kernel threads and zombies.
std::string FirstArgument(const std::filesystem::path& processDir);
// The file the process runs (without the mark of a file replaced since); empty when unknown.
std::string ExecutableLink(const std::filesystem::path& processDir);
// Whether the process belongs to this program's user: only such a process's own words (its
// environment, its Windows path) are taken.
bool OwnedByThisUser(const std::filesystem::path& processDir);

// True when argv[0] is a Windows path: a drive ("C:") or a backslash in it.
bool IsWindowsPath(std::string_view path);
// Last component of a path with '\' or '/' separators.
std::string_view LastPathComponent(std::string_view path);

} // namespace vantrel::linux_platform
