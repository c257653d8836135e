// Routing-socket notices: any bytes must parse without reading outside them, and what comes out
// must come from within them.
#include "platform/linux/net/RouteMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vantrel::linux_platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto changes = ParseRouteMessages(std::span<const std::uint8_t>(data, size));
    // Each notice takes at least a message header (16 bytes) and its fixed part (8 bytes).
    if (changes.size() * 24 > size) std::abort();
    for (const auto& change : changes) {
        if (change.name.size() >= size) std::abort();
        const bool address = change.kind == RouteChange::Kind::AddressAdded ||
                             change.kind == RouteChange::Kind::AddressRemoved;
        if (!address && change.address != 0) std::abort();
        if (address && !change.name.empty()) std::abort();
    }
    return 0;
}
