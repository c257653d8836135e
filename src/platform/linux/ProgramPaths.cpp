#include "platform/linux/ProgramPaths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string_view>

namespace vantrel::linux_platform {

std::string InstalledPathFromExeLink(const std::string& link) {
    constexpr std::string_view kDeleted = " (deleted)";
    std::error_code ec;
    // A file whose name really ends so, and still exists, keeps its name.
    if (link.size() <= kDeleted.size() || !link.ends_with(kDeleted) || std::filesystem::exists(link, ec)) return link;
    return link.substr(0, link.size() - kDeleted.size());
}

std::string RunningExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return InstalledPathFromExeLink(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace vantrel::linux_platform
