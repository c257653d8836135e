/*
 * Creates the TCP and UDP servers and opens outgoing TCP connections. ConnectWithTimeout resolves
 * the host to one IPv4 address, connects non-blocking so it can wait with a time limit, then makes
 * the socket blocking again and wraps it in an OutgoingConnection. That object's Send blocks until
 * every byte is out, and its Receive waits with WSAPoll for at most the given time. Both work on
 * the same socket, each under its own guard.
 */
#include "platform/windows/net/WinsockNetworkFactory.h"

#include "platform/windows/net/SocketSupport.h"
#include "platform/windows/net/WinsockTcpServer.h"
#include "platform/windows/net/WinsockUdpServer.h"

#include <atomic>
#include <cctype>
#include <mutex>

namespace vantrel::windows_platform {

namespace {

// Starts at 2^62, and each OutgoingConnection takes the next value: the first gets 2^62, the
// second 2^62 + 1.
std::atomic<std::uint64_t> g_nextKey{1ull << 62};

// An outgoing connection; the caller reads from it. Closed with a shutdown at once and released
// with the object, so a handle kept by another thread never reaches a reused socket.
class OutgoingConnection final : public StreamConnection {
public:
    OutgoingConnection(SOCKET s, const SocketAddress& peer) : socket_(s), peer_(peer), key_(g_nextKey.fetch_add(1)) {}
    ~OutgoingConnection() override { ResetAndClose(socket_); }

    // Loops because send may take only part of the buffer. The mutex keeps two threads' messages
    // from mixing on the wire. If HardClose runs in the middle, the loop stops and false reports
    // the bytes that were not sent.
    bool Send(const void* bytes, std::size_t count) override {
        std::lock_guard lock(sendMutex_);
        const char* next = static_cast<const char*>(bytes);
        while (count > 0 && open_.load()) {
            // The socket is blocking again by now, so this waits for room rather than failing with
            // WSAEWOULDBLOCK.
            const int sent = ::send(socket_, next, static_cast<int>(count), 0);
            if (sent == SOCKET_ERROR) return false;
            next += sent;
            count -= static_cast<std::size_t>(sent);
        }
        return count == 0;
    }
    bool SetNoDelay(bool on) override {
        const BOOL value = on ? TRUE : FALSE;
        return ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value) == 0;
    }
    void HardClose() override {
        // The exchange lets only the first caller shut the socket down. The handle itself stays
        // valid until the destructor.
        if (open_.exchange(false)) ::shutdown(socket_, SD_BOTH);
    }
    bool IsOpen() const override { return open_.load(); }
    SocketAddress PeerAddress() const override { return peer_; }
    std::uint64_t Key() const override { return key_; }

    // Returns 0 when the wait runs out, -1 once the connection is closed or fails, and otherwise
    // the number of bytes read. A negative timeout waits with no limit.
    long Receive(void* buffer, std::size_t capacity, int timeoutMs) override {
        if (!open_.load()) return -1;
        WSAPOLLFD fd{socket_, POLLRDNORM, 0};
        const int ready = ::WSAPoll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (ready == 0) return 0;
        if (ready == SOCKET_ERROR) return -1;
        const int got = ::recv(socket_, static_cast<char*>(buffer), static_cast<int>(capacity), 0);
        // A result of 0 means the peer ended the stream. From then on IsOpen is false and every
        // later Receive returns -1 at once.
        if (got <= 0) {
            open_.store(false);
            return -1;
        }
        return got;
    }

private:
    const SOCKET socket_;
    const SocketAddress peer_;
    const std::uint64_t key_;
    std::atomic<bool> open_{true};
    std::mutex sendMutex_;
};

bool Resolve(const std::string& host, std::uint32_t& ip, std::string* errorText) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // A literal is taken as it is, never looked up.
    if (!host.empty() && std::isdigit(static_cast<unsigned char>(host[0]))) hints.ai_flags = AI_NUMERICHOST;
    addrinfo* result = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (error != 0 || result == nullptr) {
        if (errorText != nullptr) *errorText = "cannot resolve " + host + ": " + SocketErrorText(error);
        return false;
    }
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(result);
    return true;
}

} // namespace

std::unique_ptr<ServerSocket> WinsockNetworkFactory::CreateTcpServer(SocketOwner& owner, std::uint32_t bindAddress,
                                                                     const ClientServerOptions& options) {
    return std::make_unique<WinsockTcpServer>(owner, bindAddress, options);
}

std::unique_ptr<DatagramServer> WinsockNetworkFactory::CreateUdpServer(DatagramReceiver& receiver,
                                                                       std::uint32_t bindAddress) {
    return std::make_unique<WinsockUdpServer>(receiver, bindAddress);
}

// The order matters: resolve, create the socket, connect without blocking, wait for the result,
// then go back to blocking mode. The returned connection owns the socket. Every failure path
// before that closes the socket and fills errorText if one was given.
std::unique_ptr<StreamConnection> WinsockNetworkFactory::ConnectWithTimeout(const std::string& host,
                                                                            std::uint16_t port, int timeoutSeconds,
                                                                            std::string* errorText) {
    std::uint32_t ip = 0;
    if (!Resolve(host, ip, errorText)) return nullptr;
    const SocketAddress peer{ip, port};
    SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        if (errorText != nullptr) *errorText = SocketErrorText();
        return nullptr;
    }
    SetNonBlocking(s, true);
    const sockaddr_in address = ToSockaddr(peer);
    // On a non-blocking socket, WSAEWOULDBLOCK only means the connect is under way. Any other
    // error fails at once.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK) {
        if (errorText != nullptr) *errorText = "cannot connect to " + peer.ToString() + ": " + SocketErrorText();
        ::closesocket(s);
        return nullptr;
    }
    // select, not WSAPoll: WSAPoll does not report a refused connection on every system.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval limit{timeoutSeconds, 0};
    // Winsock ignores select's first argument. A negative timeoutSeconds passes no limit, so the
    // wait lasts until the connect ends. For example, 3 waits at most three seconds.
    const int ready = ::select(0, nullptr, &writable, &failed, timeoutSeconds < 0 ? nullptr : &limit);
    int error = 0;
    int size = sizeof error;
    // ready 0 is reported as "timed out". Otherwise the socket's own SO_ERROR is preferred, and
    // the last Winsock error is used when that is 0.
    if (ready <= 0 || FD_ISSET(s, &failed)) {
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        if (errorText != nullptr)
            *errorText = "cannot connect to " + peer.ToString() + ": " +
                         (ready == 0 ? std::string("timed out") : SocketErrorText(error != 0 ? error : ::WSAGetLastError()));
        ::closesocket(s);
        return nullptr;
    }
    // Blocking again, so Send can rely on send waiting for buffer room.
    SetNonBlocking(s, false);
    return std::make_unique<OutgoingConnection>(s, peer);
}

} // namespace vantrel::windows_platform
