#pragma once
// Small Winsock helpers shared by the socket classes.
#include "core/platform/Network.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace vantrel::windows_platform {

SocketAddress FromSockaddr(const sockaddr_in& address);
sockaddr_in ToSockaddr(const SocketAddress& address);
// The system's text for the last Winsock error (or for code).
std::string SocketErrorText(int code = ::WSAGetLastError());
bool SetNonBlocking(SOCKET s, bool on);
// Resets the connection (linger on, 0 s) and closes the socket.
void ResetAndClose(SOCKET s);

// A wake-up for a thread waiting in WSAPoll (which waits on sockets only): a loopback UDP socket
// connected to itself. Signal may be called from any thread; the waiting thread drains it.
class WakeSocket {
public:
    WakeSocket();
    ~WakeSocket();
    WakeSocket(const WakeSocket&) = delete;
    WakeSocket& operator=(const WakeSocket&) = delete;
    bool Valid() const { return socket_ != INVALID_SOCKET; }
    SOCKET Socket() const { return socket_; }
    void Signal();
    void Drain();

private:
    SOCKET socket_ = INVALID_SOCKET;
};

} // namespace vantrel::windows_platform
