#include <gtest/gtest.h>

#include "core/web/RequestSafety.h"

namespace vantrel {
namespace {

constexpr std::uint32_t kLanAddress = 0xC0A80114; // 192.168.1.20, where the connection arrived

TEST(RequestSafety, HostIsServedOnlyWhenItNamesThisMachine) {
    const ServedNames names{"Cockpit-PC", ""};
    const SocketAddress local{kLanAddress, 9100};
    struct Case {
        const char* host;
        bool served;
    } cases[] = {
        {"192.168.1.20:9100", true},       // the address the browser connected to
        {"192.168.1.20", true},            // without a port
        {"127.0.0.1:9100", true},          // loopback
        {"127.9.9.9", true},
        {"localhost:9100", true},
        {"LOCALHOST", true},
        {"cockpit-pc:9100", true},         // the machine's name, in any case
        {"Cockpit-PC.local:9100", true},   // and its Avahi name
        {"cockpit-pc.local.", true},       // a fully qualified name's trailing dot
        {"192.168.1.21:9100", false},      // another machine's address
        {"10.0.0.1", false},
        {"attacker.example:9100", false},  // a rebinding name
        {"cockpit-pc.attacker.example", false},
        {"cockpit-pc.local.attacker.example", false},
        {"localhost.attacker.example", false},
        {"", false},                       // missing
        {"192.168.1.20:", false},          // malformed port
        {"192.168.1.20:91x0", false},
        {"[::1]:9100", false},             // the server has no IPv6 side
        {"192.168.001.020x", false},
        {"256.1.1.1", false},
        {"cockpit pc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServedHost(c.host, names, local), c.served) << c.host;
}

// The names multicast DNS announces: the system's name cut at its first dot, and after a conflict
// with another machine whatever the daemon took instead.
TEST(RequestSafety, TheNamesThisMachineIsAnnouncedUnderAreServed) {
    const ServedNames names{"Cockpit-PC.corp.example", "Cockpit-PC-2.local"};
    const SocketAddress local{kLanAddress, 9100};
    struct Case {
        const char* host;
        bool served;
    } cases[] = {
        {"cockpit-pc.local:9100", true},      // the first label, as announced
        {"cockpit-pc:9100", true},
        {"cockpit-pc.corp.example", true},    // the name as the system gives it
        {"cockpit-pc-2.local:9100", true},    // the daemon's name after a conflict
        {"COCKPIT-PC-2.LOCAL.", true},
        {"cockpit-pc-2", false},              // that bare name belongs to nobody we know
        {"cockpit-pc-3.local", false},
        {"corp.example", false},
        {"cockpit-pc.corp.example.attacker.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServedHost(c.host, names, local), c.served) << c.host;
}

TEST(RequestSafety, WithoutAMachineNameOnlyAddressesAndLocalhostAreServed) {
    const SocketAddress local{kLanAddress, 9100};
    EXPECT_FALSE(IsServedHost(".local", ServedNames{}, local));
    EXPECT_FALSE(IsServedHost("local", ServedNames{}, local));
    EXPECT_TRUE(IsServedHost("localhost", ServedNames{}, local));
}

TEST(RequestSafety, OriginMustBeThePagesOwn) {
    struct Case {
        const char* origin;
        const char* host;
        bool own;
    } cases[] = {
        {"http://192.168.1.20:9100", "192.168.1.20:9100", true},
        {"HTTP://Cockpit-PC.local:9100", "cockpit-pc.local:9100", true},
        {"http://192.168.1.20:9101", "192.168.1.20:9100", false}, // another port is another origin
        {"https://192.168.1.20:9100", "192.168.1.20:9100", false},
        {"http://attacker.example", "192.168.1.20:9100", false},
        {"null", "192.168.1.20:9100", false},
        {"", "192.168.1.20:9100", false},
        {"http://", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnOrigin(c.origin, c.host), c.own) << c.origin << " for " << c.host;
}

TEST(RequestSafety, WebSocketAcceptIsTheHandshakesHashOfTheKey) {
    // The example of the WebSocket standard.
    EXPECT_EQ(WebSocketAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_FALSE(WebSocketAcceptFor(""));
    EXPECT_FALSE(WebSocketAcceptFor("dGhlIHNhbXBsZSBub25jZQ"));     // no padding
    EXPECT_FALSE(WebSocketAcceptFor("dGhlIHNhbXBsZSBub25j*Q=="));   // not base64
    EXPECT_FALSE(WebSocketAcceptFor("dGhlIHNhbXBsZSBub25jZQ==AAAA")); // not 16 bytes
}

} // namespace
} // namespace vantrel
