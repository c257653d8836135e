// Page latency to a browser's WebSocket against a protocol client's TCP connection, in the same
// run on the same server: one DED datagram in, the page out to both; each client's time from the
// datagram's send to the page's last byte. Also the bytes a display frame costs on each wire.
// Run inside a private network namespace with loopback up (everything stays on 127.0.0.1).
#include "LoopbackRelay.h"
#include "LoopbackSockets.h"
#include "core/protocol/ClientMessageBuilders.h"
#include "core/web/PortConnection.h"
#include "core/web/WebGateway.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantrel;
using test::Connect;
using test::Loopback;
using test::ReadExactly;
using test::ReadTestData;
using Clock = std::chrono::steady_clock;

namespace {

bool SendAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A browser's frame: masked, as the WebSocket requires of a client.
std::string MaskedBinary(const std::vector<std::uint8_t>& payload) {
    std::string frame = {static_cast<char>(0x82), static_cast<char>(0x80 | payload.size())};
    const char mask[4] = {1, 2, 3, 4};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    return frame;
}

constexpr std::size_t kPage = 508;
constexpr std::size_t kWebPage = kPage + 4; // 2-byte header and a 16-bit length

struct Rig {
    test::LoopbackRelay server{{}, {}, [](ClientRelay& relay) {
                                   WebGateway::Setup setup;
                                   return std::make_unique<WebGateway>(relay, setup);
                               }};
    int script = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int tcp = -1;
    int web = -1;
    std::string error;

    Rig() {
        if (!server.Open()) {
            error = "cannot open the servers (run inside a private network namespace with loopback up)";
            return;
        }
        const auto local = Loopback(0);
        ::bind(script, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        SendDatagram("dcsworld,2,0,1,8,6,0,0");
        for (int i = 0; i < 2000 && server.service.CurrentAircraft() != 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tcp = Connect(server.ClientPort());
        web = Connect(server.ClientPort());
        if (tcp < 0 || web < 0) {
            error = "cannot connect";
            return;
        }
        const timeval timeout{5, 0};
        for (int fd : {tcp, web})
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const auto registration = BuildSubscribeSingle(6, 6);
        std::uint8_t answer[64];
        if (!SendAll(tcp, std::string(registration.begin(), registration.end())) || !ReadExactly(tcp, answer, 29)) {
            error = "the TCP client's registration was not answered";
            return;
        }
        const std::string host = "127.0.0.1:" + std::to_string(server.ClientPort());
        const std::string upgrade = "GET /ws HTTP/1.1\r\nHost: " + host +
                                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                    "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://" +
                                    host + "\r\n\r\n";
        std::string response;
        SendAll(web, upgrade);
        while (response.find("\r\n\r\n") == std::string::npos) {
            char c;
            if (::recv(web, &c, 1, 0) != 1) break;
            response += c;
        }
        if (response.rfind("HTTP/1.1 101", 0) != 0 || !SendAll(web, MaskedBinary(registration)) ||
            !ReadExactly(web, answer, 31)) {
            error = "the WebSocket client's registration was not answered";
        }
    }
    ~Rig() {
        for (int fd : {script, tcp, web})
            if (fd >= 0) ::close(fd);
        server.Stop();
    }
    void SendDatagram(const std::string& text) {
        const auto to = Loopback(server.SimulatorPort());
        ::sendto(script, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Each iteration: one DED datagram; the TCP client and the WebSocket client each read their copy
// of the page on a thread of their own, so neither waits for the other. Which of the two the
// relay writes first follows the order of registration (TCP first), as the table's order does.
void BM_PageLatencyWebSocketAgainstTcp(benchmark::State& state) {
    Rig rig;
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    const std::string ded = ReadTestData("indication/f16c_COM_2.txt");
    const std::string datagram = "dcsworld,2,0,1,2,6,6," + std::to_string(ded.size()) + "," + ded;
    std::vector<double> tcpUs, webUs;
    for (auto _ : state) {
        Clock::time_point tcpAt, webAt;
        bool tcpOk = false, webOk = false;
        // Both readers wait on threads of their own before the datagram leaves: neither pays
        // for the other's read or for a thread's start.
        std::atomic<int> waiting{0};
        std::thread tcpReader([&] {
            std::uint8_t page[kPage];
            ++waiting;
            tcpOk = ReadExactly(rig.tcp, page, sizeof page);
            tcpAt = Clock::now();
        });
        std::thread webReader([&] {
            std::uint8_t page[kWebPage];
            ++waiting;
            webOk = ReadExactly(rig.web, page, sizeof page);
            webAt = Clock::now();
        });
        while (waiting.load() < 2) std::this_thread::yield();
        const auto sent = Clock::now();
        rig.SendDatagram(datagram);
        tcpReader.join();
        webReader.join();
        if (!tcpOk || !webOk) {
            state.SkipWithError("a page did not arrive");
            return;
        }
        tcpUs.push_back(std::chrono::duration<double, std::micro>(tcpAt - sent).count());
        webUs.push_back(std::chrono::duration<double, std::micro>(webAt - sent).count());
    }
    const double tcp50 = Percentile(tcpUs, 0.5), web50 = Percentile(webUs, 0.5);
    state.counters["tcp_p50_us"] = tcp50;
    state.counters["ws_p50_us"] = web50;
    state.counters["tcp_p99_us"] = Percentile(tcpUs, 0.99);
    state.counters["ws_p99_us"] = Percentile(webUs, 0.99);
    state.counters["ws_over_tcp_p50"] = tcp50 > 0 ? web50 / tcp50 : 0;
}
BENCHMARK(BM_PageLatencyWebSocketAgainstTcp)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The wire cost of one display frame: the same JPEG buffer behind a 2- or 10-byte WebSocket header.
void BM_FrameBytesOnTheWire(benchmark::State& state) {
    const std::size_t jpeg = static_cast<std::size_t>(state.range(0));
    const auto frame = std::make_shared<const std::vector<std::uint8_t>>(28 + jpeg, 0x5A);
    std::size_t webBytes = 0;
    for (auto _ : state) {
        const SharedMessage wrapped = WebSocketBinaryMessage(*frame);
        webBytes = wrapped->size();
        benchmark::DoNotOptimize(wrapped);
    }
    state.counters["tcp_bytes"] = static_cast<double>(frame->size());
    state.counters["ws_bytes"] = static_cast<double>(webBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame->size()));
}
BENCHMARK(BM_FrameBytesOnTheWire)->Arg(60'000)->Arg(250'000);

} // namespace
