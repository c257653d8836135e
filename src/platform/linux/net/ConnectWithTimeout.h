#pragma once
#include "core/platform/Network.h"

#include <memory>
#include <string>

namespace vantrel::posix {

// Opens a TCP connection to host (an IPv4 literal when it starts with a digit, otherwise a name
// resolved to its first IPv4 address), waiting at most timeoutSeconds. Null on failure, with the
// reason in *errorText when given.
std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string& host, std::uint16_t port,
                                                     int timeoutSeconds, std::string* errorText = nullptr);

} // namespace vantrel::posix
