#pragma once
// Where frame messages go: the clients that subscribed to a display.
#include "core/platform/Network.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// One frame message (28-byte header and JPEG file), shared by every client it goes to.
using FrameMessage = std::shared_ptr<const std::vector<std::uint8_t>>;

using FrameClients = std::vector<std::shared_ptr<ClientConnection>>;

// The clients of one tick, per display.
struct FrameAudience {
    FrameClients first;  // subscribed to 101
    FrameClients second; // subscribed to 102

    void Clear() {
        first.clear();
        second.clear();
    }
};

class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Fills audience, under the client lock, with the clients registered for aircraft that
    // subscribed to each display, in table order. Capacity of the lists is reused.
    virtual void CollectSubscribers(std::int64_t aircraft, FrameAudience& audience) = 0;
    // Hands the message of display (1 or 2) to each client, outside the client lock.
    virtual void SendFrame(const FrameClients& clients, std::uint16_t display, const FrameMessage& message) = 0;
};

} // namespace vantrel
