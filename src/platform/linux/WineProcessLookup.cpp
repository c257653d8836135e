/*
 * Finds a process of this user, other than this one, that runs a given Windows program under Wine,
 * by walking the numeric directories of a proc tree. Each candidate must be owned by this user,
 * its first argument must end in the program name (ignoring case), and that argument must be a
 * Windows path or its executable must be a Wine loader.
 */
#include "platform/linux/WineProcessLookup.h"
#include "core/base/Text.h"

#include <unistd.h>

#include <limits>
#include <string>
#include <system_error>

#include "platform/linux/ProcProcessTable.h"

namespace vantrel::linux_platform {

namespace fs = std::filesystem;

namespace {

bool IsWineProgramIn(std::string_view programName, const fs::path& processDir) {
    if (!OwnedByThisUser(processDir)) return false;
    const std::string argv0 = FirstArgument(processDir);
    if (!EqualsIgnoringAsciiCase(LastPathComponent(argv0), programName)) return false;
    // Started by its Windows path, or by its own path with the Wine loader ("wine64-preloader",
    // "wine", ...) as the executable.
    return IsWindowsPath(argv0) || LastPathComponent(ExecutableLink(processDir)).starts_with("wine");
}

} // namespace

std::optional<int> FindWineProgram(std::string_view programName, const fs::path& procRoot) {
    std::error_code ec;
    // Directory errors end the walk quietly, so an unreadable proc tree gives no process.
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<std::uint32_t> pid = ParsePid(it->path().filename().string());
        // Skips entries that are not process ids, ids too large for an int, and this process.
        if (!pid || *pid > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
            static_cast<int>(*pid) == ::getpid())
            continue;
        if (IsWineProgramIn(programName, it->path())) return static_cast<int>(*pid);
    }
    return std::nullopt;
}

bool IsWineProgramRunning(std::string_view programName, const fs::path& procRoot) {
    return FindWineProgram(programName, procRoot).has_value();
}

bool IsWineProgramProcess(std::string_view programName, int pid, const fs::path& procRoot) {
    return pid > 0 && pid != ::getpid() && IsWineProgramIn(programName, procRoot / std::to_string(pid));
}

} // namespace vantrel::linux_platform
