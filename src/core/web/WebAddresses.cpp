/*
 * Lists the browser URLs for the client port, one per listed adapter with repeats dropped. Also
 * tells whether any adapter has an address that is neither 0 nor loopback.
 */
#include "core/web/WebAddresses.h"

#include <algorithm>

namespace vantrel {

std::vector<std::string> WebAddresses(const std::vector<AdapterView>& adapters, std::uint16_t port) {
    std::vector<std::string> out;
    if (port == 0) return out;
    for (const AdapterView& adapter : adapters) {
        if (!adapter.Listed()) continue;
        std::string url = "http://" + adapter.info.ip.text + ":" + std::to_string(port) + "/";
        if (std::find(out.begin(), out.end(), url) == out.end()) out.push_back(std::move(url));
    }
    return out;
}

bool HasNetworkAddress(NetworkAdapters& adapters) {
    const auto list = adapters.List();
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [](const AdapterInfo& adapter) {
        // Address 0 and any 127.x.x.x address do not count. No adapter list at all counts as none.
        return adapter.ip.value != 0 && (adapter.ip.value >> 24) != 127;
    });
}

} // namespace vantrel
