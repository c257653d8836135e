#include "core/capture/RelayFrameSink.h"

#include "core/net/ClientRelay.h"
#include "core/protocol/ProtocolCodes.h"

namespace vantrel {

void RelayFrameSink::CollectSubscribers(std::int64_t aircraft, FrameAudience& audience) {
    relay_.CollectFrameSubscribers(aircraft, audience.first, audience.second);
}

void RelayFrameSink::SendFrame(const FrameClients& clients, std::uint16_t display, const FrameMessage& message) {
    if (!message) return;
    // Queued, never written here: a newer frame of the same display replaces an unsent one, so
    // a slow client gets fewer frames and nobody waits for it.
    const std::uint32_t subscription = kMfcdSubscriptionBase + display;
    for (const auto& client : clients) client->QueueFrame(subscription, message);
}

} // namespace vantrel
