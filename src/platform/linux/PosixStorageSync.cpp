/*
 * Gives the core fsync-based flushing for files and folders: each path is opened read-only, synced
 * and closed, and InstallPosixStorageSync hands SyncFile and SyncFolder to SetStorageSync.
 */
#include "platform/linux/PosixStorageSync.h"

#include "core/platform/StorageSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::linux_platform {

namespace {
bool SyncPath(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // fsync through any descriptor of the file flushes the file's data.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Syncing a folder makes entries created or renamed in it persist; O_DIRECTORY makes the open fail
// on anything that is not a folder.
bool SyncFolder(const std::filesystem::path& path) {
    return SyncPath(path, O_DIRECTORY);
}
} // namespace

bool SyncFile(const std::filesystem::path& path) {
    return SyncPath(path, 0);
}

void InstallPosixStorageSync() {
    SetStorageSync({&SyncFile, &SyncFolder});
}

} // namespace vantrel::linux_platform
