/*
 * Converts between SocketAddress, which holds host byte order, and sockaddr_in, and wraps a few
 * Winsock calls. It also builds WakeSocket, a self-connected loopback UDP socket whose Signal and
 * Drain let another thread end a WSAPoll wait.
 */
#include "platform/windows/net/SocketSupport.h"

#include "platform/windows/WideText.h"

namespace vantrel::windows_platform {

SocketAddress FromSockaddr(const sockaddr_in& address) {
    return SocketAddress{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

sockaddr_in ToSockaddr(const SocketAddress& address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address.ip);
    result.sin_port = htons(address.port);
    return result;
}

std::string SocketErrorText(int code) {
    return SystemErrorText(static_cast<unsigned long>(code));
}

bool SetNonBlocking(SOCKET s, bool on) {
    u_long mode = on ? 1 : 0;
    return ::ioctlsocket(s, FIONBIO, &mode) == 0;
}

void ResetAndClose(SOCKET s) {
    if (s == INVALID_SOCKET) return;
    linger option{};
    option.l_onoff = 1;
    // Linger on with 0 seconds makes closesocket discard unsent data and reset the connection
    // instead of ending it in order.
    option.l_linger = 0;
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option), sizeof option);
    ::closesocket(s);
}

WakeSocket::WakeSocket() {
    SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return;
    // Port 0 lets the system choose a port. getsockname reads the chosen port back, so connect can
    // aim at this very socket.
    sockaddr_in self = ToSockaddr(SocketAddress{kLoopbackAddress, 0});
    int size = sizeof self;
    // If any step fails, the socket is closed and socket_ stays invalid, which Valid reports.
    // Non-blocking mode keeps Signal from stalling when the buffer is full and lets Drain's loop
    // end once nothing is left.
    if (::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&self), &size) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 || !SetNonBlocking(s, true)) {
        ::closesocket(s);
        return;
    }
    socket_ = s;
}

WakeSocket::~WakeSocket() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
}

void WakeSocket::Signal() {
    const char one = 1;
    ::send(socket_, &one, 1, 0);
}

void WakeSocket::Drain() {
    char buffer[64];
    // Each Signal sends one byte, so many Signals are drained in one wake-up.
    while (::recv(socket_, buffer, sizeof buffer, 0) > 0) {
    }
}

} // namespace vantrel::windows_platform
