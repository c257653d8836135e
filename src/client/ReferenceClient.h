#pragma once
// One session of the reference client on an open connection.
#include "client/ReferenceClientOptions.h"
#include "core/platform/Network.h"

#include <functional>
#include <string>

namespace vantrel {

namespace reference_client_exit {
inline constexpr int kShutdownNotice = 0; // also: --exit-after reached
inline constexpr int kConnectionEnded = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNoServer = 3;
inline constexpr int kBadStream = 4;
} // namespace reference_client_exit

// Registers (when an aircraft is given), sends the requested inputs, then prints every message
// the server sends, one call of print per message, until the shutdown notice, the end of the
// connection, a stream that is not the protocol, or the requested count. Returns the exit code.
int RunReferenceClient(StreamConnection& connection, const ReferenceClientOptions& options,
                       const std::function<void(const std::string&)>& print);

} // namespace vantrel
