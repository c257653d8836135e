/*
 * Keeps the installed storage functions in one atomic pointer each, so any thread may install or
 * read them without a lock.
 */
#include "core/platform/StorageSync.h"

#include <atomic>

namespace vantrel {

namespace {
std::atomic<bool (*)(const std::filesystem::path&)> g_file{nullptr};
std::atomic<bool (*)(const std::filesystem::path&)> g_folder{nullptr};
std::atomic<bool (*)(const std::filesystem::path&, const std::filesystem::path&)> g_replace{nullptr};
std::atomic<bool (*)(const std::filesystem::path&, std::filesystem::path&)> g_readLink{nullptr};
} // namespace

void SetStorageSync(StorageSync sync) {
    g_file.store(sync.file);
    g_folder.store(sync.folder);
    g_replace.store(sync.replace);
    g_readLink.store(sync.readLink);
}

// Each pointer is loaded separately, so a call that races SetStorageSync can return old and new
// functions mixed.
StorageSync CurrentStorageSync() {
    return {g_file.load(), g_folder.load(), g_replace.load(), g_readLink.load()};
}

} // namespace vantrel
