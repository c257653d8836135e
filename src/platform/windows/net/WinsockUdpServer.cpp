/*
 * One worker thread waits on the bound UDP socket and the wake socket, passing each datagram to
 * receiver_ until stopping_ is set or the receiver declines. Any thread may call SendTo on the
 * same socket meanwhile: it holds socketMutex_ shared, while CloseSocket holds it exclusively.
 * Bind stops any earlier worker before it opens a new socket.
 */
#include "platform/windows/net/WinsockUdpServer.h"

#include <mstcpip.h>

#include <vector>

#ifndef SIO_UDP_CONNRESET
// Used when the SDK headers do not define this control code.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace vantrel::windows_platform {

namespace {
// The largest datagram IPv4 carries.
constexpr std::size_t kReceiveBufferSize = 65536;
} // namespace

WinsockUdpServer::WinsockUdpServer(DatagramReceiver& receiver, std::uint32_t bindAddress)
    : receiver_(receiver), bindAddress_(bindAddress) {}

// The socket is closed only after the worker has ended, so the worker never polls a closed handle.
WinsockUdpServer::~WinsockUdpServer() {
    stopping_.store(true);
    wake_.Signal();
    worker_.Wait(-1);
    CloseSocket();
}

std::string WinsockUdpServer::LastErrorText() const {
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void WinsockUdpServer::StoreError(const std::string& text) {
    std::lock_guard lock(errorMutex_);
    lastError_ = text.substr(0, 1024);
}

// Can be called more than once. After the first call it finds INVALID_SOCKET and does nothing, so
// SendTo then returns false.
void WinsockUdpServer::CloseSocket() {
    std::unique_lock lock(socketMutex_);
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

// Same search as the TCP server: each port is stored before it is tried, and one past the range is
// stored when every port fails.
bool WinsockUdpServer::OpenOnFreePort() {
    for (std::uint16_t port = kFirstServerPort; port < kFirstServerPort + kServerPortCount; ++port) {
        port_.store(port);
        if (Bind(port)) return true;
    }
    port_.store(kFirstServerPort + kServerPortCount);
    return false;
}

bool WinsockUdpServer::Bind(std::uint16_t port) {
    if (!Close(5)) return false;
    if (!wake_.Valid()) {
        StoreError("no wake-up socket: " + SocketErrorText());
        return false;
    }
    wake_.Drain();
    SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        StoreError(SocketErrorText());
        return false;
    }
    // Nobody else may bind this port while it is ours (Windows otherwise lets a socket with
    // SO_REUSEADDR take it over).
    const BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    // An ICMP port unreachable from a script that has gone would otherwise fail the next receive.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr, nullptr);
    const sockaddr_in address = ToSockaddr(SocketAddress{bindAddress_, port});
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !SetNonBlocking(s, true)) {
        StoreError(SocketErrorText());
        ::closesocket(s);
        return false;
    }
    {
        // Published before the worker starts, so SendTo can use the socket as soon as Bind returns
        // true.
        std::unique_lock lock(socketMutex_);
        socket_ = s;
    }
    stopping_.store(false);
    running_.store(true);
    std::string error;
    if (!worker_.Start(L"vantrel-udp", [this, s] { Loop(s); }, &error)) {
        StoreError(error);
        running_.store(false);
        CloseSocket();
        return false;
    }
    return true;
}

bool WinsockUdpServer::Close(int waitSeconds) {
    stopping_.store(true);
    wake_.Signal();
    const bool finished = worker_.Wait(waitSeconds < 0 ? 0 : waitSeconds);
    // The socket is closed only if the worker has ended. Otherwise it stays open for the
    // still-running Loop, and the destructor closes it later.
    if (finished) CloseSocket();
    running_.store(false);
    return finished;
}

// Succeeds only when the whole datagram goes out: sending 100 bytes and getting 60 back returns
// false.
bool WinsockUdpServer::SendTo(const SocketAddress& to, const void* bytes, std::size_t count) {
    std::shared_lock lock(socketMutex_);
    if (socket_ == INVALID_SOCKET) return false;
    const sockaddr_in address = ToSockaddr(to);
    const int sent = ::sendto(socket_, static_cast<const char*>(bytes), static_cast<int>(count), 0,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent >= 0 && static_cast<std::size_t>(sent) == count;
}

void WinsockUdpServer::Loop(SOCKET s) {
    std::vector<char> buffer(kReceiveBufferSize);
    WSAPOLLFD fds[2] = {{s, POLLRDNORM, 0}, {wake_.Socket(), POLLRDNORM, 0}};
    while (!stopping_.load()) {
        fds[0].revents = fds[1].revents = 0;
        // No timeout is needed, because only data or a wake signal has any work for the thread.
        const int ready = ::WSAPoll(fds, 2, -1);
        if (ready == SOCKET_ERROR) {
            StoreError(SocketErrorText());
            break;
        }
        // Checked after the wait, so a stop signalled during the wait ends the thread before any
        // datagram is handled.
        if (stopping_.load()) break;
        if (fds[1].revents != 0) wake_.Drain();
        if (fds[0].revents == 0) continue;
        bool more = true;
        // Every datagram waiting, then back to the wait.
        for (;;) {
            sockaddr_in from{};
            int fromSize = sizeof from;
            const int got = ::recvfrom(s, buffer.data(), static_cast<int>(buffer.size()), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got == SOCKET_ERROR) break;  // would block, or an earlier send's error report
            if (stopping_.load()) break;
            // Returning false from the receiver ends the worker, the same as a stop.
            if (!receiver_.OnDatagram(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                      static_cast<std::size_t>(got), FromSockaddr(from))) {
                more = false;
                break;
            }
        }
        if (!more) break;
    }
    running_.store(false);
}

} // namespace vantrel::windows_platform
