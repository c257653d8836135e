/*
 * Reads the update server address and the release key from the settings store, falling back to
 * built-in defaults when a setting is empty, and tells whether a host names this machine.
 */
#include "core/update/UpdateSettings.h"

#include "core/contract/AppSettings.h"

namespace vantrel {

std::string UpdateSettings::UpdateUrl() const {
    std::string url = store_.ReadString(AppSettings::kSettings, kUpdateUrl, "");
    return url.empty() ? kDefaultUpdateUrl : url;
}

std::string UpdateSettings::InformationAddress() const {
    std::string base = UpdateUrl();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kInformationPath;
}

std::optional<ReleaseKey> UpdateSettings::PublicKey() const {
    std::string text = store_.ReadString(AppSettings::kSettings, kUpdatePublicKey, "");
    return DecodeReleaseKey(text.empty() ? std::string_view(kMakerReleaseKey) : std::string_view(text));
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    // A dotted IPv4 address in 127.0.0.0/8, four decimal numbers each up to 255.
    int parts = 0;
    std::size_t i = 0;
    int first = -1;
    // The <= lets the loop run once for an empty host, whose empty part is then refused.
    while (i <= host.size()) {
        std::size_t dot = host.find('.', i);
        std::string_view part = host.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
        // Empty parts refuse "127..0.1" and a trailing dot; more than three digits refuse "0127".
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        if (dot == std::string_view::npos) break;
        i = dot + 1;
    }
    return parts == 4 && first == 127;
}

}  // namespace vantrel
