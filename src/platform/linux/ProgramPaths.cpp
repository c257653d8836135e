#include "platform/linux/ProgramPaths.h"

#include <unistd.h>

#include <climits>

namespace vantrel::linux_platform {

std::string RunningExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace vantrel::linux_platform
