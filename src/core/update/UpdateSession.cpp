/*
 * Holds the state of one update check. Fetch fills info_, IsNewer compares it with the running
 * version, Download fetches and verifies the file and keeps it with its information beside it, and
 * DiscardDownload removes it again. error_ holds the reason for the last failed step.
 */
#include "core/update/UpdateSession.h"

#include <filesystem>
#include <fstream>

#include "core/update/PackedVersion.h"

namespace vantrel {

UpdateSession::UpdateSession(UpdateTransport& transport, std::string informationAddress,
                             std::optional<ReleaseKey> key, uint32_t programVersion)
    : transport_(transport), address_(std::move(informationAddress)), key_(key), programVersion_(programVersion) {}

bool UpdateSession::Fetch() {
    // Reset first, so a failed fetch leaves no information from an earlier one.
    info_ = UpdateInfo{};
    error_.clear();
    return transport_.FetchUpdateInfo(address_, info_, error_);
}

std::string UpdateSession::ProgramVersionText() const { return FormatPackedVersion(programVersion_); }

// The running version is formatted as text, so both sides go through the same packing.
bool UpdateSession::IsNewer() const { return IsNewerVersion(ProgramVersionText(), info_.version); }

std::filesystem::path UpdateInfoPathFor(const std::filesystem::path& downloadedPath) {
    std::filesystem::path info = downloadedPath;
    info += ".info";
    return info;
}

namespace {
void RemoveDownload(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(UpdateInfoPathFor(path), ec);
    std::filesystem::remove(path.parent_path(), ec);  // only when empty
}
}  // namespace

void UpdateSession::DiscardDownload() {
    if (!downloadedPath_.empty()) RemoveDownload(downloadedPath_);
    downloadedPath_.clear();
}

bool UpdateSession::Download(const DownloadProgress& progress) {
    error_.clear();
    // Cleared before anything else, so a failed download never leaves an older path behind for
    // DownloadedPath.
    downloadedPath_.clear();
    // Checked before downloading, since without a key nothing could be verified.
    if (!key_) {
        error_ = "the setting UpdatePublicKey is not a base64 Ed25519 public key";
        return false;
    }
    std::filesystem::path path;
    if (!transport_.DownloadUpdate(info_, progress, path, error_)) return false;
    auto discard = [&path] { RemoveDownload(path); };
    UpdateVerdict verdict = VerifyUpdateFile(path, info_, *key_);
    if (verdict != UpdateVerdict::Good) {
        error_ = VerdictText(verdict);
        discard();
        return false;
    }
    // The information beside the file lets the updater verify again; the stream is checked after
    // close, so a failed write is caught too.
    std::ofstream out(UpdateInfoPathFor(path), std::ios::binary | std::ios::trunc);
    out << FormatUpdateInfo(info_);
    out.close();
    if (!out) {
        error_ = "cannot keep the release information beside the download";
        discard();
        return false;
    }
    // Set only after verification and the information write have both succeeded, so DownloadedPath
    // names only a verified file.
    downloadedPath_ = path;
    return true;
}

}  // namespace vantrel
