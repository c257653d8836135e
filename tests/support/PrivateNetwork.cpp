/*
 * Puts the calling thread where only loopback is visible and up. A thread that already sees no
 * interface but "lo" stays where it is; otherwise unshare gives it a fresh network namespace,
 * whose loopback starts down.
 */
#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::test {

namespace {
bool OnlyLoopback() {
    struct if_nameindex* names = if_nameindex();
    if (!names) return false;
    bool only = true;
    for (auto* n = names; n->if_index != 0; ++n)
        if (std::strcmp(n->if_name, "lo") != 0) only = false;
    if_freenameindex(names);
    return only;
}

bool BringLoopbackUp() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Only IFF_UP is added to the flags just read, so the others are written back unchanged; a
    // failed read skips the write.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool EnterPrivateNetwork(std::string* why) {
    if (OnlyLoopback()) return BringLoopbackUp() || true;
    if (::unshare(CLONE_NEWNET) != 0) {
        if (why) *why = std::string("cannot make a private network namespace: ") + std::strerror(errno);
        return false;
    }
    if (!BringLoopbackUp()) {
        if (why) *why = "cannot bring loopback up in the private network namespace";
        return false;
    }
    return true;
}

}  // namespace vantrel::test
