/*
 * Interprets a client's register message: whether to act on it, and which aircraft and
 * subscriptions replace the client's current ones. The result is always sorted and free of
 * duplicates.
 */
#include "core/net/ClientRegistration.h"

#include "core/protocol/ClientPayloads.h"

#include <algorithm>

namespace vantrel {

bool IsRegistrationRequest(const MessageHeader& header, std::span<const std::uint8_t> payload) {
    return (!payload.empty() && payload[0] == '1') || header.deviceno == DeviceNo::SubscriptionList;
}

ClientRegistration RegistrationFrom(const MessageHeader& header, std::span<const std::uint8_t> payload) {
    ClientRegistration result;
    // An aircraft outside the registrable range gives aircraft 0 and no subscriptions. Applied to
    // a client, this clears its previous registration.
    if (header.plane_id < PlaneId::FirstRegistrable || header.plane_id > PlaneId::LastRegistrable)
        return result;
    result.aircraft = header.plane_id;
    if (header.dsize == 1) {
        result.subscriptions.push_back(header.deviceno);
        if (header.plane_id == PlaneId::FA18C && header.deviceno == DeviceNo::Fa18Ufc)
            result.subscriptions.push_back(kMfcd2Subscription);
    } else if (auto list = ParseSubscriptionList(payload)) {
        result.subscriptions = std::move(*list);
    }
    // Sorting and deduplicating lets ClientRecord::Subscribed use a binary search; for example,
    // [5, 3, 5] becomes [3, 5].
    std::sort(result.subscriptions.begin(), result.subscriptions.end());
    result.subscriptions.erase(std::unique(result.subscriptions.begin(), result.subscriptions.end()),
                               result.subscriptions.end());
    return result;
}

} // namespace vantrel
