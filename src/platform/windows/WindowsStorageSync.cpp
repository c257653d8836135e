/*
 * Gives the core's file writes their Windows flush and replacing move: InstallWindowsStorageSync
 * fills a StorageSync with SyncFile, ReplaceFile and the symbolic-link reader and hands it to
 * SetStorageSync.
 */
#include "platform/windows/WindowsStorageSync.h"

#include "core/platform/StorageSync.h"
#include "platform/windows/SymbolicLinks.h"

#include <windows.h>

namespace vantrel::windows_platform {

bool SyncFile(const std::filesystem::path& path) {
    // FlushFileBuffers needs a handle with GENERIC_WRITE; sharing every mode lets the file be
    // opened while others still hold it.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    return flushed;
}

bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void InstallWindowsStorageSync() {
    StorageSync sync;
    sync.file = &SyncFile;
    sync.replace = &ReplaceFile;
    // A file reached through a link is replaced at the link's target; the link stays.
    sync.readLink = &ReadSymbolicLink;
    SetStorageSync(sync);
}

} // namespace vantrel::windows_platform
