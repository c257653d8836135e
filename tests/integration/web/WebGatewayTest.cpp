// The web side of the client port over real loopback sockets: the relay service as the program
// runs it, with the web gateway in front, a script made of a UDP socket, and browsers and
// protocol clients made of plain TCP sockets.
#include "TestSupport.h"
#include "WebClient.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/web/WebGateway.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class WebGatewaySockets : public ::testing::Test {
protected:
    explicit WebGatewaySockets(WebGateway::Setup limits = {}) : limits_(std::move(limits)) {}
    void SetUp() override {
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(script.Bind(INADDR_LOOPBACK, 0));
        port = owner.ClientPort();
        host = "127.0.0.1:" + std::to_string(port);
    }
    std::size_t ClientCount() { return owner.relay.Clients().size(); }
    // Waits until the relay's table holds count clients.
    bool ClientsBecome(std::size_t count) {
        for (int i = 0; i < 1000; ++i) {
            if (ClientCount() == count) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    std::string Get(const std::string& path, const std::string& extra = {}) {
        return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
    }
    void Fly(int plane) {
        ASSERT_TRUE(script.SendTo(owner.SimulatorPort(), "dcsworld,2,0,1,8," + std::to_string(plane) + ",0,0"));
        for (int i = 0; i < 1000 && owner.service.CurrentAircraft() != plane; ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(owner.service.CurrentAircraft(), plane);
    }

    std::vector<std::string> refusals;
    std::mutex refusalsMutex;
    const WebGateway::Setup limits_;
    LoopbackRelay owner{{}, {}, [this](ClientRelay& relay) {
                            WebGateway::Setup setup = limits_;
                            setup.names.hostName = "cockpit-pc";
                            setup.announcedName = [] { return std::string("cockpit-pc-2.local"); };
                            setup.log = [this](std::string_view line) {
                                std::lock_guard lock(refusalsMutex);
                                refusals.emplace_back(line);
                            };
                            return std::make_unique<WebGateway>(relay, setup);
                        }};
    RawSocket script{SOCK_DGRAM};
    std::uint16_t port = 0;
    std::string host;
};

TEST_F(WebGatewaySockets, ThePageIsServedWithItsTypeAContentTagAndGzipOnOneConnection) {
    WebClient browser;
    ASSERT_TRUE(browser.Connect(port));
    auto page = browser.Request(Get("/"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<script type=\"module\" src=\"js/main.js\">"), std::string::npos);
    const std::string tag = page->Header("ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(page->Header("Cache-Control"), "no-cache");

    // The same connection asks again: unchanged content costs a 304 and no body.
    auto again = browser.Request(Get("/index.html", "If-None-Match: " + tag + "\r\n"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());

    auto module = browser.Request(Get("/js/main.js", "Accept-Encoding: gzip, deflate\r\n"));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->status, 200);
    EXPECT_EQ(module->Header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(module->Header("Content-Encoding"), "gzip");
    EXPECT_EQ(module->body.substr(0, 2), "\x1f\x8b");

    auto keypad = browser.Request(Get("/data/f16-keypad.json"));
    ASSERT_TRUE(keypad);
    EXPECT_EQ(keypad->Header("Content-Type"), "application/json");
    EXPECT_TRUE(keypad->Header("Content-Encoding").empty());
    EXPECT_NE(keypad->body.find("\"label\":\"ENTR\""), std::string::npos);

    // Under the name Avahi announces this machine by (another after a name conflict) as well.
    auto byName = browser.Request("GET / HTTP/1.1\r\nHost: cockpit-pc-2.local:" + std::to_string(port) + "\r\n\r\n");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->status, 200);

    // A browser is not a client of the relay.
    EXPECT_EQ(ClientCount(), 0u);
}

TEST_F(WebGatewaySockets, BadAndForeignRequestsGetAClearStatusAndNeverReachTheRelay) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"a rebinding host", "GET / HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) + "\r\n\r\n", 421},
        {"another machine's address", "GET / HTTP/1.1\r\nHost: 10.1.2.3\r\n\r\n", 421},
        {"no host", "GET / HTTP/1.0\r\n\r\n", 421},
        {"a post", "POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n", 405},
        // Refused at its head: the body is never waited for.
        {"a post whose body never comes", "POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 1000000000\r\n\r\nab",
         405},
        {"a get with a body", Get("/", "Transfer-Encoding: chunked\r\n") + "5\r\nab", 413},
        {"no such file", Get("/secret.txt"), 404},
        {"a path outside", Get("/../etc/passwd"), 404},
        {"not HTTP after all", "GET / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: x\r\n\r\n", 400},
        {"the WebSocket without an upgrade", Get("/ws"), 426},
        {"a rebinding WebSocket",
         "GET /ws HTTP/1.1\r\nHost: attacker.example\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://attacker.example\r\n\r\n",
         421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebClient browser;
        ASSERT_TRUE(browser.Connect(port));
        auto response = browser.Request(c.request);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->Header("Connection"), "close");
        EXPECT_TRUE(browser.Ended());
        EXPECT_EQ(ClientCount(), 0u);
    }
    std::lock_guard lock(refusalsMutex);
    EXPECT_EQ(refusals.size(), std::size(cases));
}

TEST_F(WebGatewaySockets, AWebSocketFromThePagesOwnOriginIsAClientLikeAnyOther) {
    Fly(6);
    WebClient browser;
    ASSERT_TRUE(browser.Connect(port));
    auto handshake = browser.Upgrade(port, "http://" + host);
    ASSERT_TRUE(handshake);
    ASSERT_EQ(handshake->status, 101);
    EXPECT_EQ(handshake->Header("Sec-WebSocket-Accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_EQ(handshake->Header("Upgrade"), "websocket");

    // The registration in one binary message; its answer comes back as one.
    ASSERT_TRUE(browser.SendBinary(BuildSubscribeList(6, "d6,m1")));
    auto answer = browser.NextMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.dtype, 9u);
    EXPECT_EQ(answer->header.plane_id, 6);
    EXPECT_EQ(answer->payload, "1");
    const auto clients = owner.relay.Clients();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].aircraft, 6);
    EXPECT_EQ(clients[0].subscriptions, (std::vector<std::uint32_t>{6, 101}));

    // A DED page: one message, header and 480 bytes.
    ASSERT_TRUE(script.SendTo(owner.SimulatorPort(),
                              ScriptDatagram(2, 6, 6, ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt")))));
    auto page = browser.NextMessage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->header.dtype, 2u);
    EXPECT_EQ(page->header.deviceno, 6);
    EXPECT_EQ(page->payload.size(), 480u);

    // Inputs go to the script as from any client.
    const std::string click = "17,3003,1";
    ASSERT_TRUE(browser.SendBinary(BuildClientMessage(
        6, 6, 6, std::span(reinterpret_cast<const std::uint8_t*>(click.data()), click.size()))));
    bool forwarded = false;
    for (int i = 0; i < 20 && !forwarded; ++i) {
        int error = 0;
        const std::string got = script.Receive(error);
        if (got.empty()) break;
        forwarded = got == "dcsworld,2,0,2,6,6,6,9,17,3003,1";
    }
    EXPECT_TRUE(forwarded);

    // A ping is answered; a close is answered and ends the connection and the client.
    ASSERT_TRUE(browser.SendFrame(9, "are you there"));
    auto pong = browser.NextFrame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, 10);
    EXPECT_EQ(pong->payload, "are you there");
    ASSERT_TRUE(browser.SendFrame(8, std::string("\x03\xe8", 2)));
    auto close = browser.NextFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->opcode, 8);
    EXPECT_TRUE(browser.Ended());
    EXPECT_TRUE(ClientsBecome(0));
}

TEST_F(WebGatewaySockets, AWebSocketFromAnyOtherOriginIsRefused) {
    const std::string origins[] = {
        "http://attacker.example",
        "http://127.0.0.1:" + std::to_string(port + 1),
        "https://" + host,
        "null",
        "", // none at all
    };
    for (const std::string& origin : origins) {
        SCOPED_TRACE(origin);
        WebClient browser;
        ASSERT_TRUE(browser.Connect(port));
        auto response = browser.Upgrade(port, origin);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 403);
        EXPECT_TRUE(browser.Ended());
        EXPECT_EQ(ClientCount(), 0u);
    }
}

TEST_F(WebGatewaySockets, AWebSocketMessageMustHoldExactlyOneProtocolMessage) {
    const std::string registration = AsText(BuildSubscribeSingle(6, 6));
    const std::string cases[] = {
        registration + registration,       // two
        registration.substr(0, 20),        // part of one
        "not our protocol at all, no no no", // garbage of a header's size
    };
    for (const std::string& message : cases) {
        WebClient browser;
        ASSERT_TRUE(browser.Connect(port));
        auto handshake = browser.Upgrade(port, "http://" + host);
        ASSERT_TRUE(handshake);
        ASSERT_EQ(handshake->status, 101);
        ASSERT_TRUE(ClientsBecome(1));
        ASSERT_TRUE(browser.SendFrame(2, message));
        auto close = browser.NextFrame();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->opcode, 8);
        ASSERT_GE(close->payload.size(), 2u);
        EXPECT_EQ(close->payload.substr(0, 2), std::string("\x03\xf0", 2)); // 1008, policy
        EXPECT_TRUE(browser.Ended());
        EXPECT_TRUE(ClientsBecome(0));
    }
    // A text message is not our protocol either.
    WebClient browser;
    ASSERT_TRUE(browser.Connect(port));
    ASSERT_EQ(browser.Upgrade(port, "http://" + host)->status, 101);
    ASSERT_TRUE(browser.SendFrame(1, "hello"));
    auto close = browser.NextFrame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->payload.substr(0, 2), std::string("\x03\xeb", 2)); // 1003
}

// A browser opens connections ahead of need and may send its request on one seconds later; our
// protocol's clients speak at once. Silence makes nobody a client.
TEST_F(WebGatewaySockets, ASilentConnectionIsNoClientAndIsServedWhenItAsksLater) {
    Fly(6);
    WebClient browser;
    TestClient late;
    ASSERT_TRUE(browser.Connect(port));
    ASSERT_TRUE(late.Connect(port));
    std::this_thread::sleep_for(1s);
    owner.relay.SendLinkStatus('2', ClientRelay::kAllClients);
    EXPECT_EQ(ClientCount(), 0u);
    EXPECT_EQ(owner.relay.Rows().Count(), 0u);

    auto page = browser.Request(Get("/"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u); // nothing of the link status before it
    EXPECT_NE(page->body.find("<script type=\"module\""), std::string::npos);
    EXPECT_EQ(ClientCount(), 0u);
    EXPECT_EQ(owner.relay.Rows().Count(), 0u);

    // A protocol client that speaks late is a client from then on; its registration's answer is
    // the first thing it hears.
    ASSERT_TRUE(late.Send(BuildSubscribeSingle(6, 6)));
    auto answer = late.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.dtype, 9u);
    EXPECT_EQ(answer->payload, "1");
    EXPECT_EQ(ClientCount(), 1u);
    EXPECT_EQ(owner.relay.Rows().Count(), 1u);
}

TEST_F(WebGatewaySockets, ClientsThatRegisteredGetTheShutdownNotice) {
    TestClient listener;
    ASSERT_TRUE(listener.Connect(port));
    ASSERT_TRUE(listener.Send(BuildSubscribeSingle(0, 0))); // no aircraft: it only listens
    ASSERT_TRUE(ClientsBecome(1));
    owner.Stop();
    auto notice = listener.Next();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->header.dtype, 8u);
}

WebGateway::Setup ShortLimits() {
    WebGateway::Setup limits;
    limits.silenceLimit = 400ms;
    limits.requestLimit = 400ms;
    limits.idleLimit = 400ms;
    return limits;
}

class WebGatewayLimits : public WebGatewaySockets {
protected:
    WebGatewayLimits() : WebGatewaySockets(ShortLimits()) {}
};

// Connections that never finish a request cannot hold the port: each goes at its deadline, and
// however many there are, they never take the places of protocol clients. A web tab whose
// WebSocket is open and idle outlives every deadline.
TEST_F(WebGatewayLimits, HalfRequestsGoAtTheirDeadlineAndNeverTakeAClientsPlace) {
    Fly(6);
    WebClient tab;
    ASSERT_TRUE(tab.Connect(port));
    ASSERT_EQ(tab.Upgrade(port, "http://" + host)->status, 101);
    ASSERT_TRUE(tab.SendBinary(BuildSubscribeSingle(6, 6)));
    ASSERT_TRUE(tab.NextMessage());

    std::vector<std::unique_ptr<WebClient>> stalled;
    for (int i = 0; i < 64; ++i) {
        stalled.push_back(std::make_unique<WebClient>());
        ASSERT_TRUE(stalled.back()->Connect(port));
        ASSERT_TRUE(stalled.back()->Send("GET / HTTP/1.1\r\n"));
    }
    TestClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send(BuildSubscribeSingle(6, 6)));
    auto answer = client.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload, "1");
    EXPECT_TRUE(ClientsBecome(2));

    for (auto& half : stalled) {
        EXPECT_TRUE(half->Ended());
        EXPECT_TRUE(half->Pending().empty()); // cut without an answer
    }
    {
        std::lock_guard lock(refusalsMutex);
        EXPECT_FALSE(refusals.empty());
    }

    // Well past every deadline, the tab is still served.
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(tab.SendFrame(9, "still there"));
    auto pong = tab.NextFrame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, 10);
    EXPECT_EQ(ClientCount(), 2u);

    // A page load on a fresh connection is served as ever; the connection goes once idle.
    WebClient browser;
    ASSERT_TRUE(browser.Connect(port));
    auto page = browser.Request(Get("/"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(browser.Ended());
}

} // namespace
} // namespace vantrel::test
