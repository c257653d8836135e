#include "platform/linux/net/ProcUdpTable.h"

#include <arpa/inet.h>
#include <charconv>
#include <fstream>
#include <sstream>

namespace vantrel::posix {

namespace {

bool ParseHex(std::string_view text, std::uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:238C": the address as the kernel holds it (network order, printed natively), the
// port in host order.
bool ParseEndpoint(std::string_view field, SocketAddress& out) {
    const auto colon = field.find(':');
    if (colon != 8) return false;
    std::uint32_t raw = 0;
    std::uint32_t port = 0;
    if (!ParseHex(field.substr(0, colon), raw) || !ParseHex(field.substr(colon + 1), port) || port > 0xFFFF) {
        return false;
    }
    out = SocketAddress{ntohl(raw), static_cast<std::uint16_t>(port)};
    return true;
}

} // namespace

std::vector<SocketAddress> ParseProcNetUdp(std::string_view text) {
    std::vector<SocketAddress> endpoints;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // "  sl  local_address rem_address ...": the second field is the local endpoint.
        const auto skipSpaces = [&line] {
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        };
        skipSpaces();
        const auto slotEnd = line.find(' ');
        if (slotEnd == std::string_view::npos || slotEnd == 0 || line[slotEnd - 1] != ':') continue;
        line.remove_prefix(slotEnd);
        skipSpaces();
        SocketAddress local;
        if (ParseEndpoint(line.substr(0, line.find(' ')), local)) endpoints.push_back(local);
    }
    return endpoints;
}

std::vector<SocketAddress> ProcUdpTable::LocalEndpoints() const {
    std::ifstream file(path_);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return ParseProcNetUdp(text.str());
}

} // namespace vantrel::posix
