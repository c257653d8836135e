#pragma once
// What may stand in front of the relay on the client port and sort its connections (the web
// side): it gets the client server's connection events instead of the relay and hands the
// relay the clients it finds. Every call comes from the client server's network thread.
#include "core/platform/Network.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrel {

class ClientPortFront {
public:
    virtual ~ClientPortFront() = default;
    virtual void OnClientAccepted(const std::shared_ptr<ClientConnection>& client) = 0;
    // False ends the connection.
    virtual bool OnClientData(const std::shared_ptr<ClientConnection>& client, const std::uint8_t* bytes,
                              std::size_t count) = 0;
    virtual void OnClientClosed(const std::shared_ptr<ClientConnection>& client) = 0;
    // After each round of events: milliseconds until it wants to be called again, or -1.
    virtual int OnNetworkTurn() { return -1; }
    // Connections it holds besides the relay's clients (ones not sorted yet, browsers' requests):
    // the client server accepts that many more than its clients.
    virtual int ConnectionsBeyondClients() const { return 0; }
};

} // namespace vantrel
