#include "platform/linux/net/TcpServer.h"

#include "core/net/SocketOwner.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace vantrel::posix {

TcpServer::TcpServer(SocketOwner& owner, std::uint32_t bindAddress)
    : IBaseSocket(bindAddress), owner_(owner) {}

TcpServer::~TcpServer() {
    Shutdown();
}

bool TcpServer::Listen(std::uint16_t port) {
    return OpenSocket(SOCK_STREAM, port, "vantrel-accept", [this] { AcceptLoop(); });
}

bool TcpServer::OpenOnFreePort() {
    return OpenOnFreePortWith([this](std::uint16_t port) { return Listen(port); });
}

// The owner hears of the client on the connection's own thread (ConnectionLoop), so that a slow
// OnClientAccepted never holds up the accept loop and the connection's three callbacks share a
// thread.
bool TcpServer::OnAccept(const std::shared_ptr<TcpConnection>& client) {
    return true;
}

bool TcpServer::OnReceive(const std::shared_ptr<TcpConnection>* connection, const std::uint8_t* bytes,
                          std::size_t count, const SocketAddress* sender) {
    if (connection == nullptr) return false;
    return owner_.OnClientData(*connection, bytes, count, (*connection)->PeerAddress());
}

void TcpServer::OnDisconnect(const std::shared_ptr<TcpConnection>& client) {
    owner_.OnClientClosed(client);
}

void TcpServer::AcceptLoop() {
    int listener;
    {
        std::shared_lock lock(socketMutex_);
        listener = socket_;
    }
    if (OnThreadStart()) {
        while (state_.load() == kRunning) {
            int error = 0;
            const WaitResult wait = WaitReadable(listener, &wake_, -1, &error);
            if (wait == WaitResult::Woken) break;
            if (wait == WaitResult::Failed) {
                StoreError(error);
                break;
            }
            sockaddr_in peer{};
            socklen_t peerSize = sizeof peer;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors or memory: the connection stays queued, so back off a
                // little (still waking at once on Close) instead of spinning.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (WaitReadable(wake_.Descriptor(), nullptr, 100, nullptr) == WaitResult::Readable)
                        break;
                }
                continue;
            }
            ReapFinished();
            const timeval sendTimeout{kSendTimeoutSeconds, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            auto client = std::make_shared<TcpConnection>(fd, FromSockaddr(peer), true);
            if (!OnAccept(client)) {
                client->HardClose();
                client->ReleaseReader();
                continue;
            }
            if (!StartThread("vantrel-client", [this, client] { ConnectionLoop(client); })) {
                client->HardClose();
                client->ReleaseReader();
            }
        }
        CloseSocket();
    }
    OnThreadEnd();
}

void TcpServer::ConnectionLoop(const std::shared_ptr<TcpConnection>& client) {
    owner_.OnClientAccepted(client);
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    const int fd = client->ReaderDescriptor();
    while (state_.load() == kRunning) {
        int error = 0;
        const WaitResult wait = WaitReadable(fd, &wake_, -1, &error);
        if (wait == WaitResult::Woken) break;
        if (wait == WaitResult::Failed) {
            StoreError(error);
            break;
        }
        ssize_t got;
        do {
            got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got < 1) break;
        if (!OnReceive(&client, buffer.data(), static_cast<std::size_t>(got), nullptr)) break;
    }
    OnDisconnect(client);
    client->HardClose();
    client->ReleaseReader();
}

} // namespace vantrel::posix
