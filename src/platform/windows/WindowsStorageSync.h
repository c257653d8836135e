#pragma once
#include <filesystem>

namespace vantrel::windows_platform {

// Flushes a file's bytes to the storage device (FlushFileBuffers).
bool SyncFile(const std::filesystem::path& path);
// Replaces to with from in one step and returns once the change is on the device
// (MoveFileExW with MOVEFILE_WRITE_THROUGH).
bool ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Installs both, and the reading of symbolic links, for the core's file writes. Windows
// flushes no folder: the write-through move covers the folder's entry.
void InstallWindowsStorageSync();

} // namespace vantrel::windows_platform
