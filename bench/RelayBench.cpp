// The relay end to end over loopback: a script-like datagram in, the page out on each client's
// socket, beside a minimal forwarder doing the same (the floor); and what the server costs while
// the link is up and its clients are silent.
// Run inside a private network namespace with loopback up (everything stays on 127.0.0.1).
#include "core/protocol/ClientMessageBuilders.h"
#include "LoopbackRelay.h"
#include "LoopbackSockets.h"
#include "ThreadCount.h"
#include "core/net/ClientRelay.h"
#include "core/net/SimulatorLink.h"
#include "core/net/SocketOwner.h"
#include "platform/linux/net/LinuxNetworkFactory.h"
#include "platform/linux/net/ProcUdpTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

constexpr std::size_t kPageMessageSize = 508;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// When the datagram thread took the last page datagram and when it had rendered the page.
struct StepTimes {
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> rendered{0};
};

ClientRelay::Dependencies TimingHooks(StepTimes& steps) {
    ClientRelay::Dependencies hooks;
    hooks.receiveActivity = [&steps] { steps.received.store(NowNs()); };
    hooks.pageChanged = [&steps](PageKind) { steps.rendered.store(NowNs()); };
    return hooks;
}

// A client socket that never reads: what it will hold is kept small, so the sender fills it soon.
void Stall(int fd) {
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

// A link that is up with `count` clients registered for the F-16C DED.
struct Rig {
    StepTimes steps;
    test::LoopbackRelay server{ClientServerOptions{}, TimingHooks(steps)};
    int script = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::vector<int> clients;
    std::string error;

    explicit Rig(int count) {
        if (!server.Open()) {
            error = "cannot open the servers (run inside a private network namespace with loopback up)";
            return;
        }
        const auto local = Loopback(0);
        ::bind(script, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        const timeval timeout{5, 0};
        ::setsockopt(script, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        SendDatagram("dcsworld,2,0,1,8,6,0,0");
        // The datagram thread is busy until it has sent the script its commands (with their
        // pauses): the last is the second export command after the aircraft.
        bool aircraftSet = false;
        for (int i = 0; i < 10; ++i) {
            char command[128];
            const ssize_t got = ::recv(script, command, sizeof command, 0);
            if (got <= 0) break;
            const std::string text(command, static_cast<std::size_t>(got));
            if (text == "dcsworld,2,0,2,4,6,0,0,0") aircraftSet = true;
            if (aircraftSet && text == "dcsworld,2,0,2,7,1,6,1,1") break;
        }
        for (int i = 0; i < 2000 && server.link.LastHeartbeat() == SimulatorLink::kNoHeartbeat; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
        for (int i = 0; i < count; ++i) {
            const int fd = Connect(server.ClientPort());
            if (fd < 0) {
                error = "cannot connect";
                return;
            }
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            const auto registration = BuildSubscribeSingle(6, 6);
            ::send(fd, registration.data(), registration.size(), MSG_NOSIGNAL);
            std::uint8_t answer[29];
            if (!ReadExactly(fd, answer, sizeof answer)) {
                error = "no answer to the registration";
                return;
            }
            clients.push_back(fd);
        }
    }
    ~Rig() {
        for (int fd : clients)
            ::close(fd);
        ::close(script);
    }
    void SendDatagram(const std::string& text) {
        const auto to = Loopback(server.link.Server().Port());
        ::sendto(script, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

// The floor: the least a relay can do on this machine. One thread blocks on a UDP socket and
// writes a page-sized message to each client for every datagram, non-blocking, on TCP_NODELAY
// sockets, as the program does; a full socket just misses the message.
struct Floor {
    int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int script = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::vector<int> served;  // the forwarder's ends
    std::vector<int> clients; // the readers' ends
    std::uint16_t udpPort = 0;
    std::thread thread;
    std::string error;

    explicit Floor(int count) {
        auto local = Loopback(0);
        socklen_t size = sizeof local;
        if (::bind(udp, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(udp, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
            error = "cannot bind the forwarder";
            return;
        }
        udpPort = ntohs(local.sin_port);
        local = Loopback(0);
        size = sizeof local;
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
            error = "cannot listen";
            return;
        }
        const timeval timeout{5, 0};
        for (int i = 0; i < count; ++i) {
            const int fd = Connect(ntohs(local.sin_port));
            const int end = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0 || end < 0) {
                error = "cannot connect to the forwarder";
                return;
            }
            const int on = 1;
            ::setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            served.push_back(end);
            clients.push_back(fd);
        }
        thread = std::thread([this] {
            std::vector<std::uint8_t> datagram(65536);
            for (;;) {
                const ssize_t got = ::recv(udp, datagram.data(), datagram.size(), 0);
                if (got <= 0) return; // the empty datagram ends it
                for (int fd : served)
                    ::send(fd, datagram.data(), kPageMessageSize, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        });
    }
    ~Floor() {
        if (thread.joinable()) {
            SendDatagram("");
            thread.join();
        }
        for (int fd : clients)
            ::close(fd);
        for (int fd : served)
            ::close(fd);
        ::close(listener);
        ::close(udp);
        ::close(script);
    }
    void SendDatagram(const std::string& text) {
        const auto to = Loopback(udpPort);
        ::sendto(script, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

// One datagram from the script until every reader has its whole page (seconds); negative once a
// page is missing.
template <class Target> double PageRound(Target& target, const std::vector<int>& readers, const std::string& datagram) {
    std::uint8_t page[kPageMessageSize];
    const auto start = Clock::now();
    target.SendDatagram(datagram);
    for (int fd : readers)
        if (!ReadExactly(fd, page, sizeof page)) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Page latency through the program and through the floor forwarder, with `clients` readers and,
// when `stalled`, one more client that never reads. Rounds alternate between the two, so both see
// the same load on the machine. Timestamps at the datagram thread split the program's latency:
// until the datagram thread has the datagram, parse and render, and from the rendered page to the
// last reader (queue, write, loopback, reader). With a stalled client, heartbeats arrive every
// second and the link is judged every second on the wall clock, as the run check does;
// link_changes counts what the window would show as LINK lines.
void BM_PageLatencyAgainstTheFloor(benchmark::State& state) {
    const int readers = static_cast<int>(state.range(0));
    const bool stalled = state.range(1) != 0;
    const std::string ded = ReadTestData("indication/f16c_COM_2.txt");
    Rig rig(readers + (stalled ? 1 : 0));
    Floor floor(readers + (stalled ? 1 : 0));
    if (ded.empty() || !rig.error.empty() || !floor.error.empty()) {
        state.SkipWithError(ded.empty() ? "test data missing" : !rig.error.empty() ? rig.error.c_str() : floor.error.c_str());
        return;
    }
    std::vector<int> programReaders = rig.clients;
    std::vector<int> floorReaders = floor.clients;
    if (stalled) {
        Stall(programReaders.back());
        programReaders.pop_back();
        Stall(floorReaders.back());
        floorReaders.pop_back();
    }

    std::atomic<bool> beating{stalled};
    const std::size_t linkChangesBefore = rig.server.events.Links().size();
    std::thread heart;
    if (stalled) {
        const auto wallSeconds = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
        // From here on the link's clock is the wall clock; the first heartbeat on it is in before
        // the link is judged.
        rig.server.now.store(wallSeconds());
        rig.SendDatagram("dcsworld,2,0,1,8,6,0,0");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        heart = std::thread([&rig, &beating, wallSeconds] {
            // The script's heartbeat once a second, from its one socket; the run check every second.
            auto next = Clock::now();
            while (beating.load()) {
                rig.server.now.store(wallSeconds());
                rig.server.link.EvaluateLink(SimulatorLink::kHeartbeatWindowSeconds);
                rig.SendDatagram("dcsworld,2,0,1,8,6,0,0");
                next += std::chrono::seconds(1);
                while (beating.load() && Clock::now() < next)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    const std::string datagram = "dcsworld,2,0,1,2,6,6," + std::to_string(ded.size()) + "," + ded;
    std::vector<double> program, forwarder, toThread, render, toReader;
    bool ok = true;
    bool floorFirst = false;
    // Pages sent through the program until it dropped the stalled client; 0: never.
    std::size_t droppedAfter = 0;
    for (auto _ : state) {
        // Each goes first in every other round, so neither always finds the other's wake-ups.
        floorFirst = !floorFirst;
        double least = floorFirst ? PageRound(floor, floorReaders, datagram) : 0;
        const std::int64_t sent = NowNs();
        const double through = PageRound(rig, programReaders, datagram);
        const std::int64_t arrived = NowNs();
        if (!floorFirst) least = PageRound(floor, floorReaders, datagram);
        if (through < 0 || least < 0) {
            ok = false;
            break;
        }
        program.push_back(through);
        forwarder.push_back(least);
        const std::int64_t received = rig.steps.received.load(), rendered = rig.steps.rendered.load();
        toThread.push_back(static_cast<double>(received - sent) / 1e9);
        render.push_back(static_cast<double>(rendered - received) / 1e9);
        toReader.push_back(static_cast<double>(arrived - rendered) / 1e9);
        state.SetIterationTime(through);
        if (stalled && droppedAfter == 0 &&
            rig.server.relay.Clients().size() == static_cast<std::size_t>(readers))
            droppedAfter = program.size();
    }
    beating.store(false);
    if (heart.joinable()) heart.join();
    if (!ok) {
        state.SkipWithError("page did not arrive");
        return;
    }
    const double p50 = Percentile(program, 0.50), p99 = Percentile(program, 0.99);
    const double floorP50 = Percentile(forwarder, 0.50), floorP99 = Percentile(forwarder, 0.99);
    state.counters["p50_us"] = p50 * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["floor_p50_us"] = floorP50 * 1e6;
    state.counters["floor_p99_us"] = floorP99 * 1e6;
    state.counters["p50_ratio"] = floorP50 > 0 ? p50 / floorP50 : 0;
    state.counters["p99_ratio"] = floorP99 > 0 ? p99 / floorP99 : 0;
    state.counters["to_thread_p50_us"] = Percentile(toThread, 0.50) * 1e6;
    state.counters["render_p50_us"] = Percentile(render, 0.50) * 1e6;
    state.counters["to_reader_p50_us"] = Percentile(toReader, 0.50) * 1e6;
    if (stalled) {
        state.counters["link_changes"] = static_cast<double>(rig.server.events.Links().size() - linkChangesBefore);
        state.counters["stalled_dropped"] = droppedAfter > 0 ? 1 : 0;
        // What the stalled client held when dropped: its socket's buffers plus the queue's bound.
        state.counters["dropped_after_pages"] = static_cast<double>(droppedAfter);
    }
}
BENCHMARK(BM_PageLatencyAgainstTheFloor)
    ->ArgNames({"readers", "stalled"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);
// Long enough for the stalled client to fill its socket's buffers and its queue's 1 MiB (about
// 3,500 pages) and be dropped: the pages after that show what the readers see once it is gone.
BENCHMARK(BM_PageLatencyAgainstTheFloor)
    ->ArgNames({"readers", "stalled"})
    ->Args({9, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6000);

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// What idle connections cost the server: resident memory and threads, for 300 connections that
// are all served (limit raised) and for 300 attempts against the default limit of 64.
void BM_IdleConnections(benchmark::State& state) {
    const bool served = state.range(0) != 0;
    for (auto _ : state) {
        ClientServerOptions options;
        if (served) options.maxClients = 400;
        test::LoopbackRelay server(options);
        if (!server.Open()) {
            state.SkipWithError("cannot open the servers (run inside a private network namespace)");
            return;
        }
        const long rssBefore = ResidentBytes();
        const int threadsBefore = test::ThreadCount();
        std::vector<int> clients;
        for (int i = 0; i < 300; ++i) {
            const int fd = Connect(server.ClientPort());
            if (fd >= 0) clients.push_back(fd);
        }
        const std::size_t expected = served ? 300u : 64u;
        for (int i = 0; i < 5000 && server.relay.Clients().size() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Let the refused ones be reset and forgotten.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long rssAfter = ResidentBytes();
        state.counters["clients_served"] = static_cast<double>(server.relay.Clients().size());
        state.counters["rss_added_KiB"] = static_cast<double>(rssAfter - rssBefore) / 1024;
        state.counters["per_served_KiB"] =
            static_cast<double>(rssAfter - rssBefore) / 1024 / static_cast<double>(server.relay.Clients().size());
        state.counters["threads_added"] = test::ThreadCount() - threadsBefore;
        for (int fd : clients)
            ::close(fd);
    }
}
BENCHMARK(BM_IdleConnections)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// Context switches of every thread of this process but the caller's.
long OtherThreadsSwitches() {
    const long self = static_cast<long>(::syscall(SYS_gettid));
    long total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.' || std::atol(entry->d_name) == self) continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + line.find(':') + 1);
    }
    ::closedir(tasks);
    return total;
}

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Ten silent clients, the link up, one heartbeat a second as the script sends them: the server's
// threads should wake only for the heartbeats.
void BM_IdleWithTenSilentClients(benchmark::State& state) {
    Rig rig(10);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    constexpr int kSeconds = 10;
    for (auto _ : state) {
        const long switchesBefore = OtherThreadsSwitches();
        const double cpuBefore = ProcessCpuSeconds();
        for (int s = 0; s < kSeconds; ++s) {
            rig.SendDatagram("dcsworld,2,0,1,8,6,0,0");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        state.counters["server_wakeups_per_s"] =
            static_cast<double>(OtherThreadsSwitches() - switchesBefore) / kSeconds;
        state.counters["cpu_ms_per_s"] = (ProcessCpuSeconds() - cpuBefore) * 1000 / kSeconds;
        state.counters["heartbeats_per_s"] = 1;
    }
}
BENCHMARK(BM_IdleWithTenSilentClients)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
