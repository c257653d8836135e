#pragma once
#include <chrono>

#include "core/update/UpdateTransport.h"

namespace vantrel::linux_platform {

// Update files over libcurl. https:// with certificate verification; http:// only to this
// machine. Redirects are followed to https:// addresses alone.
class CurlUpdateTransport : public UpdateTransport {
public:
    struct Limits {
        std::chrono::milliseconds connect{3000};
        std::chrono::milliseconds information{8000};  // the whole information fetch
        std::chrono::seconds stalled{30};             // a download that moves no byte this long ends
    };
    CurlUpdateTransport();
    explicit CurlUpdateTransport(Limits limits);

    bool FetchUpdateInfo(const std::string& address, UpdateInfo& info, std::string& error) override;
    bool DownloadUpdate(const UpdateInfo& info, const DownloadProgress& progress, std::filesystem::path& path,
                        std::string& error) override;

    // Whether the address may be fetched: https://, or http:// to a loopback host.
    static bool IsAllowedAddress(const std::string& address, std::string* why = nullptr);

private:
    Limits limits_;
};

}  // namespace vantrel::linux_platform
