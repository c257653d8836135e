#pragma once
// The UDP table read from the kernel's /proc/net/udp (this network namespace's sockets).
#include "core/platform/UdpTable.h"

#include <string>
#include <string_view>

namespace vantrel::posix {

// Reads the local addresses of a /proc/net/udp text; lines that do not parse are skipped.
std::vector<SocketAddress> ParseProcNetUdp(std::string_view text);

class ProcUdpTable final : public UdpTable {
public:
    explicit ProcUdpTable(std::string path = "/proc/net/udp") : path_(std::move(path)) {}
    std::vector<SocketAddress> LocalEndpoints() const override;

private:
    std::string path_;
};

} // namespace vantrel::posix
