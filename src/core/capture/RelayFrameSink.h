#pragma once
#include "core/capture/FrameSink.h"

namespace vantrel {

class ClientRelay;

// Frames to the relay's clients: subscribers of 101 and 102 from its client table, the message
// written to each connection outside the client lock.
class RelayFrameSink : public FrameSink {
public:
    explicit RelayFrameSink(ClientRelay& relay) : relay_(relay) {}

    void CollectSubscribers(std::int64_t aircraft, FrameAudience& audience) override;
    void SendFrame(const FrameClients& clients, std::uint16_t display, const FrameMessage& message) override;

private:
    ClientRelay& relay_;
};

} // namespace vantrel
