// vantrel-client: the reference companion client. It finds the server, registers for an
// aircraft's devices and prints what arrives; see --help.
#include "client/ReferenceClient.h"
#include "client/ServerMessageText.h"
#include "platform/linux/net/ConnectWithTimeout.h"
#include "platform/linux/net/DiscoveryListener.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

// Writes the whole line by its size, then a newline.
void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout); // a script reading a pipe sees each message as it comes
}

// In JSON mode, prints one object per line with type and detail escaped by JsonString. Otherwise
// it prints the type in capitals followed by the text, for example "CONNECTED host:port".
void Say(bool json, const std::string& type, const std::string& text) {
    if (json)
        PrintLine("{\"type\":" + JsonString(type) + ",\"detail\":" + JsonString(text) + "}");
    else {
        std::string upper = type;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        PrintLine(upper + " " + text);
    }
}

} // namespace

// Exits with kUsage for bad options, 0 after help, kNoServer when discovery or connecting fails,
// and otherwise with what RunReferenceClient returns.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseReferenceClientOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "vantrel-client: %s\nTry 'vantrel-client --help'.\n", parsed.error.c_str());
        return reference_client_exit::kUsage;
    }
    const ReferenceClientOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(ReferenceClientUsage().c_str(), stdout);
        return 0;
    }

    std::string host = options.host;
    std::uint16_t port = options.port;
    // With no host given, waits for the server's discovery message. The callback reports the bound
    // UDP port once the listener is up.
    if (host.empty()) {
        std::string error;
        const auto found = posix::WaitForDiscovery(
            options.listenAddress, options.timeoutSeconds, &error, [&](std::uint16_t bound) {
                Say(options.json, "discovering",
                    "waiting for the server on " + options.listenAddress + " UDP " + std::to_string(bound));
            });
        if (!found) {
            std::fprintf(stderr, "vantrel-client: %s\n", error.c_str());
            return reference_client_exit::kNoServer;
        }
        // The discovered address and port replace the port from the options.
        host = found->server.IpText();
        port = found->server.port;
        Say(options.json, "discovered",
            host + ":" + std::to_string(port) + " (message on UDP " + std::to_string(found->listenPort) +
                ")");
    }
    std::string error;
    // The same timeout applies to the connection as to discovery.
    auto connection = posix::ConnectWithTimeout(host, port, options.timeoutSeconds, &error);
    if (!connection) {
        std::fprintf(stderr, "vantrel-client: cannot connect to %s:%u: %s\n", host.c_str(), port,
                     error.c_str());
        return reference_client_exit::kNoServer;
    }
    Say(options.json, "connected", host + ":" + std::to_string(port));
    return RunReferenceClient(*connection, options, PrintLine);
}
