#pragma once
// What the core needs from the OS's sockets: servers with one worker thread each that report to
// an owner, a handle on each accepted connection, and an outgoing connection with a time-out.
// Implementations block in the OS's wait call; nothing here polls.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class SocketOwner;

// An IPv4 endpoint, address in host byte order (127.0.0.1 is 0x7F000001).
struct SocketAddress {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    bool IsZero() const { return ip == 0 && port == 0; }
    bool operator==(const SocketAddress&) const = default;
    // "a.b.c.d" and "a.b.c.d:port".
    std::string IpText() const;
    std::string ToString() const;
};

inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001;
inline constexpr std::uint32_t kAnyAddress = 0;

// The first port a server tries, and how many it tries; the port reads kFirstServerPort +
// kServerPortCount (9111) when every one of them failed.
inline constexpr std::uint16_t kFirstServerPort = 9100;
inline constexpr std::uint16_t kServerPortCount = 11;

// One whole message, shared by every client it goes to.
using SharedMessage = std::shared_ptr<const std::vector<std::uint8_t>>;

// One TCP connection. An accepted one is shared between the server's network thread and whoever
// keeps it in a table; every operation is safe from any thread and after the connection has
// ended (sending then fails). Only the network thread touches the descriptor, so a handle kept
// past the end of its connection can never write to a reused descriptor.
class ClientConnection {
public:
    virtual ~ClientConnection() = default;

    // An accepted connection queues a copy of the message and returns at once: true when it was
    // queued whole. A connection made with ConnectWithTimeout writes it before returning: true
    // when every byte was handed to the OS.
    virtual bool Send(const void* bytes, std::size_t count) = 0;
    // The same for a message built once for several clients.
    virtual bool Queue(const SharedMessage& message) { return Send(message->data(), message->size()); }
    // A frame of one display: it replaces a frame of the same display that has not begun to
    // leave ("latest wins"), so a slow reader gets fewer frames, not a longer queue.
    virtual bool QueueFrame(std::uint32_t display, const SharedMessage& frame) {
        (void)display;
        return Queue(frame);
    }
    virtual bool SetNoDelay(bool on) = 0;
    // Ends the connection with a reset (the peer sees ECONNRESET, not an orderly end).
    virtual void HardClose() = 0;
    // Ends the connection once what is queued has reached the peer (or the server stops); nothing
    // more can be queued.
    virtual void CloseWhenSent() { HardClose(); }
    virtual bool IsOpen() const = 0;
    // The peer's address as seen when the connection was accepted.
    virtual SocketAddress PeerAddress() const = 0;
    // This machine's address the peer connected to (zero when unknown).
    virtual SocketAddress LocalAddress() const { return {}; }
    // Unique for the life of the process (descriptor numbers are reused, keys are not).
    virtual std::uint64_t Key() const = 0;

    // The owner's state for this connection (a message framer, for instance). On a server
    // connection OnClientAccepted, OnClientData and OnClientClosed all run on the server's
    // network thread, in that order, so the context needs no lock when only they use it.
    void SetContext(std::shared_ptr<void> context) { context_ = std::move(context); }
    template <class T> T* ContextAs() const { return static_cast<T*>(context_.get()); }

private:
    std::shared_ptr<void> context_;
};

// An outgoing TCP connection (ConnectWithTimeout); the caller reads from it.
class StreamConnection : public ClientConnection {
public:
    // Waits at most timeoutMs (negative: no limit). Returns bytes read, 0 on time-out, -1 when
    // the peer closed or an error ended the connection.
    virtual long Receive(void* buffer, std::size_t capacity, int timeoutMs) = 0;
};

// How the client server treats its connections.
struct ClientServerOptions {
    // Connections served at once; one more is accepted, reset at once and logged.
    int maxClients = 64;
    // Bound of each client's outbound queue. It holds seconds of pages, value sets and status
    // notices plus the latest frame of each display (JPEG pictures of tens to a few hundred KB):
    // a client that falls this far behind has stopped reading. Buffering more would only make
    // its data staler and let a few such clients cost the program their queues' worth of memory.
    std::size_t maxQueuedBytes = 1u << 20;
    // Send buffer of each client socket in bytes (the OS doubles it for its bookkeeping): ample
    // for a frame and for a local network's round trip. Left to the OS's tuning (0), it grows to
    // a few MiB for a peer that stopped reading, and such a peer would sit that far behind before
    // the queue's bound is even reached.
    int socketSendBuffer = 256 * 1024;
    // TCP keepalive: a peer that vanished (a phone that left the network) is dropped after about
    // idle + interval * probes seconds, and as long after its last unacknowledged byte.
    int keepAliveIdleSeconds = 15;
    int keepAliveIntervalSeconds = 5;
    int keepAliveProbes = 3;
    // At Close, how long queued messages (the shutdown notices) may take to reach every client
    // in all before the remaining connections are reset.
    std::chrono::milliseconds closeFlush{1000};
    // Where a refused or dropped client is reported; empty: standard error.
    std::function<void(std::string_view)> log;
};

// A server socket with its worker. OpenOnFreePort binds the first free port of 9100..9110.
class ServerSocket {
public:
    virtual ~ServerSocket() = default;

    virtual bool OpenOnFreePort() = 0;
    // Stops the worker (and, for TCP, every connection) and closes the socket. Waits at most
    // waitSeconds for the threads; false when some thread was still running after that (it is
    // then finished when the server object is destroyed, never abandoned).
    virtual bool Close(int waitSeconds) = 0;
    virtual bool IsRunning() const = 0;
    // The port in use; 9111 after OpenOnFreePort failed on every port.
    virtual std::uint16_t Port() const = 0;
    // The OS's text for the last failing socket or thread call; empty when none failed.
    virtual std::string LastErrorText() const = 0;
};

// Receives the datagrams of a UDP server on its worker thread.
class DatagramReceiver {
public:
    virtual ~DatagramReceiver() = default;
    // False ends the datagram loop (the server keeps its socket until Close).
    virtual bool OnDatagram(const std::uint8_t* bytes, std::size_t count, const SocketAddress& sender) = 0;
};

class DatagramServer : public ServerSocket {
public:
    // True only when every byte was sent to to. Safe from any thread.
    virtual bool SendTo(const SocketAddress& to, const void* bytes, std::size_t count) = 0;
};

// Creates the OS's sockets. The TCP server serves every client on one network thread and reports
// accepted clients, their data and their end to owner (OnClientAccepted, OnClientData,
// OnClientClosed); the UDP server hands datagrams to receiver. bindAddress is kAnyAddress or
// kLoopbackAddress.
class NetworkFactory {
public:
    virtual ~NetworkFactory() = default;

    virtual std::unique_ptr<ServerSocket> CreateTcpServer(SocketOwner& owner, std::uint32_t bindAddress,
                                                          const ClientServerOptions& options) = 0;
    std::unique_ptr<ServerSocket> CreateTcpServer(SocketOwner& owner, std::uint32_t bindAddress) {
        return CreateTcpServer(owner, bindAddress, ClientServerOptions{});
    }
    virtual std::unique_ptr<DatagramServer> CreateUdpServer(DatagramReceiver& receiver,
                                                            std::uint32_t bindAddress) = 0;
    // host: an IPv4 literal or a name resolved to its first IPv4 address. Null on failure, with
    // the reason in *errorText when given.
    virtual std::unique_ptr<StreamConnection> ConnectWithTimeout(const std::string& host, std::uint16_t port,
                                                                 int timeoutSeconds,
                                                                 std::string* errorText = nullptr) = 0;
};

} // namespace vantrel
