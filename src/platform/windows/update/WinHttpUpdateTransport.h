#pragma once
#include <chrono>

#include "core/update/UpdateTransport.h"

namespace vantrel::windows_platform {

// Update files over WinHTTP, with the contract of the Linux transport: https:// (WinHTTP checks
// the certificate), http:// only to this machine, redirects followed to https:// alone, at most
// 4096 bytes of the information file, and a download that must be exactly the announced size,
// kept in a new folder only this user can open (below %TMP%) and removed on any failure.
class WinHttpUpdateTransport : public UpdateTransport {
public:
    struct Limits {
        std::chrono::milliseconds connect{3000};
        std::chrono::milliseconds information{8000};  // each send and receive of the information fetch
        std::chrono::seconds stalled{30};             // a download that moves no byte this long ends
    };
    WinHttpUpdateTransport();
    explicit WinHttpUpdateTransport(Limits limits);

    bool FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) override;
    bool DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress, std::filesystem::path& path,
                        std::string& error) override;

    // Whether the address may be fetched: https://, or http:// to a loopback host.
    static bool IsAllowedAddress(const std::string& address, std::string* why = nullptr);

private:
    Limits limits_;
};

}  // namespace vantrel::windows_platform
