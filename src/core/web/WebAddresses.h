#pragma once
// Where a pilot opens the web client: one address per adapter that has one, at the client port.
#include "core/net/UdpClientBroadcast.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// "http://<address>:<port>/" for each listed adapter, in the adapters' order, without repeats;
// nothing while the port is 0 (the client server is not open).
std::vector<std::string> WebAddresses(const std::vector<AdapterView>& adapters, std::uint16_t port);

// True when some adapter has an address other than a loopback one.
bool HasNetworkAddress(NetworkAdapters& adapters);

} // namespace vantrel
