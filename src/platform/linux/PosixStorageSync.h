#pragma once

#include <filesystem>

namespace vantrel::linux_platform {

// Flushes a file's bytes to the storage device (fsync); false when it cannot be opened or synced.
bool SyncFile(const std::filesystem::path& path);

// Installs fsync-based StorageSync functions for the core's file writes.
void InstallPosixStorageSync();

} // namespace vantrel::linux_platform
