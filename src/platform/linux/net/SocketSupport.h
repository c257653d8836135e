#pragma once
// Small POSIX helpers shared by the socket classes.
#include "core/platform/Network.h"

#include <cstdint>
#include <string>

struct sockaddr_in;

namespace vantrel::posix {

// The system's message text for an errno value.
std::string ErrorText(int code);

// Resets the connection (linger on, 0 s) and closes fd; nothing for a negative fd.
void HardCloseDescriptor(int fd);

SocketAddress FromSockaddr(const sockaddr_in& address);
sockaddr_in ToSockaddr(const SocketAddress& address);

// An eventfd that stays readable once signalled, so every thread waiting on it sees the stop.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int Descriptor() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Signal();
    void Reset();

private:
    int fd_ = -1;
};

// Waits until fd is readable or wake is signalled; timeoutMs < 0 waits without limit.
enum class WaitResult { Readable, Woken, TimedOut, Failed };
WaitResult WaitReadable(int fd, const WakeEvent* wake, int timeoutMs, int* errorCode);

} // namespace vantrel::posix
