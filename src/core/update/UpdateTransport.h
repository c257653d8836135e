#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/update/UpdateInfo.h"

namespace vantrel {

// (total bytes announced by the server or 0, bytes so far); returns false to stop the download.
using DownloadProgress = std::function<bool(int64_t total, int64_t done)>;

// How the update files are fetched. Both calls block; run them off the user-interface thread.
// A plain file name for the download, from the last part of its address (letters outside
// [A-Za-z0-9._-] become '_', never a leading dot, at most 100 letters).
std::string DownloadFileNameFor(const std::string& address);

class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    // Reads at most kMaxUpdateInfoBytes of the information file at the address and parses it.
    virtual bool FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) = 0;
    // Downloads info.name into a new file only this user can reach; true exactly when the server
    // announced info.size bytes and sent them all. The file is removed on failure.
    // The path is a path, never UTF-8 in a std::string: Windows' narrow paths are not UTF-8.
    virtual bool DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress,
                                std::filesystem::path& path, std::string& error) = 0;
};

}  // namespace vantrel
