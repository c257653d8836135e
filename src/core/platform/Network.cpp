#include "core/platform/Network.h"

namespace vantrel {

std::string SocketAddress::IpText() const {
    return std::to_string((ip >> 24) & 0xFF) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

std::string SocketAddress::ToString() const {
    return IpText() + ":" + std::to_string(port);
}

} // namespace vantrel
