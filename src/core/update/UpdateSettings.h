#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/SettingsStore.h"
#include "core/update/UpdateVerifier.h"

namespace vantrel {

// The update server's base address and the key releases are signed with. Both are settings in
// "Settings" so tests and forks can point at their own server and key.
class UpdateSettings {
public:
    static constexpr const char* kUpdateUrl = "UpdateURL";
    static constexpr const char* kUpdatePublicKey = "UpdatePublicKey";
    static constexpr const char* kDefaultUpdateUrl = "https://update.morvane.com";
    static constexpr const char* kInformationPath = "/mobile/Vantrelx64.txt";

    explicit UpdateSettings(const SettingsStore& store) : store_(store) {}

    std::string UpdateUrl() const;
    // <UpdateURL>/mobile/Vantrelx64.txt
    std::string InformationAddress() const;
    // The maker's key unless the setting names another; nothing when the setting is not a key
    // (a broken setting never falls back to accepting anything).
    std::optional<ReleaseKey> PublicKey() const;

private:
    const SettingsStore& store_;
};

// The maker's release key, base64.
extern const char* const kMakerReleaseKey;

// Only https:// leaves the machine; plain http:// is for a server on this machine (tests).
bool IsLoopbackHost(std::string_view host);

}  // namespace vantrel
