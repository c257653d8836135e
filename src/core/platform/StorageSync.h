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
    // The target a symbolic link names, as the link holds it (relative to the link's folder or
    // absolute); false when the path is no link. None: std::filesystem's, which mingw's C++
    // library does not implement (every file looks like no link there).
    bool (*readLink)(const std::filesystem::path& link, std::filesystem::path& target) = nullptr;
};

void SetStorageSync(StorageSync sync);
StorageSync CurrentStorageSync();

} // namespace vantrel
