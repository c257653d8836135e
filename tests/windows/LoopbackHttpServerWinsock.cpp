// The tests' loopback HTTP server (tests/support/LoopbackHttpServer.h) on Winsock.
#include "LoopbackHttpServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace vantrel::test {
namespace {

struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
};

void SendAll(SOCKET s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    // The function-local static starts Winsock once, on the first server made, before any socket
    // call.
    static WinsockUser winsock;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0 so the system picks a free one, and getsockname reads it back into
    // port_.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(s, 16);
    int length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listenFd_ = s;
    // The thread starts last, after listenFd_ and port_ are set, because Loop reads both.
    thread_ = std::thread([this] { Loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // stopping_ is set before the wake connection, so Loop sees it as soon as accept returns.
    stopping_ = true;
    // A connection of its own ends the wait in accept.
    SOCKET wake = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port_));
    ::connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The join comes before the held sockets and the listener are closed, because Loop may still
    // be using them.
    thread_.join();
    ::closesocket(wake);
    for (Socket fd : held_) ::closesocket(fd);
    ::closesocket(listenFd_);
}

void LoopbackHttpServer::Loop() {
    while (true) {
        SOCKET s = ::accept(listenFd_, nullptr, nullptr);
        // Whatever accept returned after stopping, including the wake connection, is closed and
        // not answered.
        if (stopping_) {
            if (s != INVALID_SOCKET) ::closesocket(s);
            return;
        }
        if (s != INVALID_SOCKET) Answer(s);
    }
}

void LoopbackHttpServer::Answer(Socket fd) {
    // A 5 s receive timeout bounds a client that never finishes its headers.
    DWORD wait = 5000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the headers, without waiting for any body. A close, an
    // error or the timeout stops the read with what has arrived so far.
    while (request.find("\r\n\r\n") == std::string::npos) {
        int n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // When ReplyTo gives no reply, the connection is kept open in held_ without an answer until
    // the destructor closes it.
    const std::optional<std::string> reply = ReplyTo(request);
    if (!reply) {
        held_.push_back(fd);
        return;
    }
    // SendAll loops because send may take only part of the reply. shutdown then marks the end of
    // the reply before the socket is closed.
    SendAll(fd, *reply);
    ::shutdown(fd, SD_SEND);
    ::closesocket(fd);
}

}  // namespace vantrel::test
