#pragma once
// The receiver of every socket event: the relay service implements these nine operations. Each
// runs on the thread named beside it and must return at once, doing nothing, once the owner has
// begun to shut down. The link's notices come after the link has updated its own state; the
// owner does not call back into the link from them.
#include "core/platform/Network.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrel {

struct MessageHeader;

class SocketOwner {
public:
    // The link operations take a client key; every caller passes this one, meaning all clients.
    static constexpr std::int64_t kAllClients = -1;

    virtual ~SocketOwner() = default;

    // Datagram thread: a validated simulator message other than a heartbeat. payload holds
    // payloadLength bytes actually received (header.dsize is as the script wrote it and may
    // differ). False ends reception of datagrams.
    virtual bool OnSimulatorData(const MessageHeader& header, const std::uint8_t* payload,
                                 std::size_t payloadLength, const SocketAddress& sender) = 0;
    // Datagram thread: a heartbeat came from a new simulator address; the link has forgotten the
    // aircraft and asked the script for its pages.
    virtual void OnSimulatorConnected(std::int64_t key) = 0;
    // Controller thread (link evaluation): heartbeats stopped while the script's socket is open.
    virtual void OnSimulatorPaused(std::int64_t key) = 0;
    // Controller thread: heartbeats came back after a pause.
    virtual void OnSimulatorResumed(std::int64_t key) = 0;
    // Controller thread: heartbeats stopped and the script's socket is gone; the aircraft is
    // forgotten.
    virtual void OnSimulatorLost(std::int64_t key) = 0;
    // Datagram thread, or the thread of another simulator's link: the link took aircraft as the
    // current one (and told the script).
    virtual void OnPlaneChanged(std::int64_t aircraft) = 0;
    // Network thread: the connection was accepted (one over the limit never reaches here).
    virtual void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) = 0;
    // Network thread: one read's bytes, as they came. False ends the connection.
    virtual bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                              std::size_t count, const SocketAddress& peer) = 0;
    // Network thread: the connection ended; the socket is reset right after.
    virtual void OnClientClosed(const std::shared_ptr<ClientConnection>& client) = 0;
    // Network thread, after each round of events: milliseconds until the owner wants to be called
    // again without an event (a connection's wait for its first bytes ending); negative: only
    // after the next event.
    virtual int OnNetworkTurn() { return -1; }
};

} // namespace vantrel
