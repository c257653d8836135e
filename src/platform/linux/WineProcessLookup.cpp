#include "platform/linux/WineProcessLookup.h"
#include "core/base/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/ReadSmallFile.h"

namespace vantrel::linux_platform {

namespace fs = std::filesystem;

namespace {

bool IsPid(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The Wine loader is the executable of every Wine process ("wine64-preloader", "wine", ...).
bool RunsWineLoader(const fs::path& processDir) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink(processDir / "exe", ec);
    return !ec && exe.filename().string().starts_with("wine");
}

} // namespace

namespace {

bool IsWineProgramIn(std::string_view programName, const fs::path& processDir) {
    struct stat owner {};
    if (::stat(processDir.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) return false;
    const auto cmdline = ReadSmallFile(processDir / "cmdline");
    if (!cmdline) return false;
    const std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
    if (!EqualsIgnoringAsciiCase(LastPathComponent(argv0), programName)) return false;
    return IsWindowsPath(argv0) || RunsWineLoader(processDir);
}

} // namespace

std::optional<int> FindWineProgram(std::string_view programName, const fs::path& procRoot) {
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!IsPid(pid) || pid == self || pid.size() > 9) continue;
        if (IsWineProgramIn(programName, it->path())) return std::stoi(pid);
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
