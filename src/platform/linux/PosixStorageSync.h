#pragma once

namespace vantrel::linux_platform {

// Installs fsync-based StorageSync functions for the core's file writes.
void InstallPosixStorageSync();

} // namespace vantrel::linux_platform
