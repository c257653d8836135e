#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/update/UpdateInfo.h"

namespace vantrel {

// (total bytes announced by the server or 0, bytes so far); returns false to stop the download.
using DownloadProgress = std::function<bool(int64_t total, int64_t done)>;

// How the update files are fetched. Both calls block; run them off the user-interface thread.
class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    // Reads at most kMaxUpdateInfoBytes of the information file at the address and parses it.
    virtual bool FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) = 0;
    // Downloads info.name into a new file only this user can reach; true exactly when the server
    // announced info.size bytes and sent them all. The file is removed on failure.
    virtual bool DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress, std::string& path,
                                std::string& error) = 0;
};

}  // namespace vantrel
