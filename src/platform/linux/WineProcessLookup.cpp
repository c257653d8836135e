#include "platform/linux/WineProcessLookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/ReadSmallFile.h"

namespace vantrel::linux_platform {

namespace fs = std::filesystem;

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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

bool IsWineProgramRunning(std::string_view programName, const fs::path& procRoot) {
    const std::string self = std::to_string(::getpid());
    const uid_t user = ::geteuid();
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!IsPid(pid) || pid == self) continue;
        struct stat owner {};
        if (::stat(it->path().c_str(), &owner) != 0 || owner.st_uid != user) continue;
        const auto cmdline = ReadSmallFile(it->path() / "cmdline");
        if (!cmdline) continue;
        const std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
        if (!EqualIgnoringCase(LastPathComponent(argv0), programName)) continue;
        if (IsWindowsPath(argv0) || RunsWineLoader(it->path())) return true;
    }
    return false;
}

} // namespace vantrel::linux_platform
