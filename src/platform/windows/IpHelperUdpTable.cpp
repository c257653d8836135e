/*
 * Reads the machine's IPv4 UDP endpoints from GetExtendedUdpTable as address and port pairs in
 * host byte order.
 */
#include "platform/windows/IpHelperUdpTable.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace vantrel::windows_platform {

std::vector<SocketAddress> IpHelperUdpTable::LocalEndpoints() const {
    std::vector<SocketAddress> out;
    std::vector<unsigned char> buffer(16 * 1024);
    // A buffer that is too small grows to the reported size plus 1024 and the call is retried, up
    // to four times. Any other error, or four shortfalls, returns an empty list.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ULONG size = static_cast<ULONG>(buffer.size());
        const DWORD result = ::GetExtendedUdpTable(buffer.data(), &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0);
        if (result == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(size + 1024);
            continue;
        }
        if (result != NO_ERROR) return out;
        const auto* table = reinterpret_cast<const MIB_UDPTABLE*>(buffer.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i)
            out.push_back(SocketAddress{ntohl(table->table[i].dwLocalAddr),
                                        ntohs(static_cast<u_short>(table->table[i].dwLocalPort))});
        return out;
    }
    return out;
}

} // namespace vantrel::windows_platform
