/*
 * Watches a non-blocking kernel routing socket for link and IPv4 address notices. The constructor
 * leaves fd_ at -1 when the socket cannot be opened or bound. The owner calls TakeChanges once the
 * descriptor is readable; it drains every waiting datagram and says whether any of them held a
 * change.
 */
#include "platform/linux/net/RouteMonitor.h"

#include "platform/linux/net/RouteMessages.h"

#include <array>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::linux_platform {

RouteMonitor::RouteMonitor() {
    // Non-blocking, so the drain loop in TakeChanges ends on EAGAIN instead of waiting.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RouteMonitor::~RouteMonitor() {
    if (fd_ >= 0) ::close(fd_);
}

bool RouteMonitor::TakeChanges() {
    if (fd_ < 0) return false;
    bool changed = false;
    // 32 KiB per receive; one receive holds one datagram.
    alignas(nlmsghdr) std::array<std::uint8_t, 32768> buffer;
    for (;;) {
        sockaddr_nl from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The kernel's queue overflowed: some notices are gone.
            if (errno == ENOBUFS) {
                // Lost notices count as a change, and the loop keeps draining what is still
                // queued.
                changed = true;
                continue;
            }
            break;  // EAGAIN: all read
        }
        if (n == 0) break;
        // Only the kernel speaks on this socket; anything else is not a notice.
        if (from.nl_pid != 0) continue;
        // Once changed is true, the short-circuit skips parsing, but each datagram is still
        // received and so removed from the queue.
        changed = changed || !ParseRouteMessages({buffer.data(), static_cast<std::size_t>(n)}).empty();
    }
    return changed;
}

} // namespace vantrel::linux_platform
