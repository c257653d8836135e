#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/update/UpdateInfo.h"
#include "core/update/UpdateTransport.h"
#include "core/update/UpdateVerifier.h"

namespace vantrel {

// One update check: fetch the information, compare versions, download and verify. The dialog
// and the command line both walk through these steps; each blocking step may run on any thread
// but the steps of one session run one after another.
class UpdateSession {
public:
    UpdateSession(UpdateTransport& transport, std::string informationAddress, std::optional<ReleaseKey> key,
                  uint32_t programVersion);

    bool Fetch();
    const UpdateInfo& Info() const { return info_; }
    std::string ProgramVersionText() const;
    bool IsNewer() const;
    // Downloads and verifies. A file that fails is deleted; a good one is kept with its
    // information beside it (UpdateInfoPathFor) for the updater to verify again.
    bool Download(const DownloadProgress& progress);
    const std::filesystem::path& DownloadedPath() const { return downloadedPath_; }
    // Deletes a kept download (when it cannot be handed on).
    void DiscardDownload();
    // Why the last step failed (for the log; the user sees the status texts).
    const std::string& Error() const { return error_; }

private:
    UpdateTransport& transport_;
    std::string address_;
    std::optional<ReleaseKey> key_;
    uint32_t programVersion_;
    UpdateInfo info_;
    std::filesystem::path downloadedPath_;
    std::string error_;
};

// Where the information for a downloaded file is kept.
std::filesystem::path UpdateInfoPathFor(const std::filesystem::path& downloadedPath);

}  // namespace vantrel
