#include "platform/linux/ReadSmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::linux_platform {

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    // Plain reads: a stream would throw on the read errors /proc gives for vanished processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

} // namespace vantrel::linux_platform
