#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vantrel::test {

LoopbackHttpServer::LoopbackHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back.
    port_ = ntohs(address.sin_port);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) wakeFds_[0] = wakeFds_[1] = -1;
    thread_ = std::thread([this] { Loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    char byte = 0;
    // The result is ignored; the byte makes the wake end readable, and Loop then returns.
    if (::write(wakeFds_[1], &byte, 1) < 0) {}
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void LoopbackHttpServer::Loop() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // The wake pipe is checked before accept, so no new connection is answered once stopping
        // has begun.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) Answer(fd);
        }
    }
}

void LoopbackHttpServer::Answer(int fd) {
    std::string request;
    char buffer[4096];
    // Reading stops at the blank line that ends the headers and does not wait for any body; 5 s of
    // silence or a closed connection also stops it, and whatever arrived is answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    const std::optional<std::string> reply = ReplyTo(request);
    if (!reply) {
        // The socket stays open until the destructor, so the client gets neither a reply nor a
        // close.
        held_.push_back(fd);
        return;
    }
    const std::string& all = *reply;
    std::size_t sent = 0;
    while (sent < all.size()) {
        // MSG_NOSIGNAL stops a client that has already gone from raising SIGPIPE in the test
        // process.
        ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace vantrel::test
