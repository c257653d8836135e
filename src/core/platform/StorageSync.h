#pragma once
#include <filesystem>

namespace vantrel {

// Makes what was written durable on the storage device: a file's bytes, or a folder's entries
// (a rename). The core cannot ask the system itself; the platform installs the functions at
// start-up. Without them files are still replaced atomically, only not flushed.
struct StorageSync {
    bool (*file)(const std::filesystem::path&) = nullptr;
    bool (*folder)(const std::filesystem::path&) = nullptr;
    // Puts from in the place of to in one step, durable when it returns (where the system
    // replaces and flushes in one call); none: std::filesystem::rename, then folder.
    bool (*replace)(const std::filesystem::path& from, const std::filesystem::path& to) = nullptr;
};

void SetStorageSync(StorageSync sync);
StorageSync CurrentStorageSync();

} // namespace vantrel
