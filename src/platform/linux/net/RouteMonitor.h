#pragma once
// The kernel's notices of links and IPv4 addresses that come, change and go, on a routing socket
// of the calling thread's network namespace. The owner watches the descriptor in its own event
// loop: nothing here blocks or polls.
#include <cstdint>

namespace vantrel::linux_platform {

class RouteMonitor {
public:
    RouteMonitor();
    ~RouteMonitor();
    RouteMonitor(const RouteMonitor&) = delete;
    RouteMonitor& operator=(const RouteMonitor&) = delete;

    // Readable when notices wait; -1 when the socket could not be made.
    int Descriptor() const { return fd_; }
    // Reads every waiting notice; true when a link or an IPv4 address changed (or notices were
    // lost, so that the adapters must be read again anyway).
    bool TakeChanges();

private:
    int fd_ = -1;
};

} // namespace vantrel::linux_platform
