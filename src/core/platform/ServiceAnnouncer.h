#pragma once
// Announces a service on the local network by name (multicast DNS), so that a browser finds
// "<host>.local". Implementations run on their own and report only to the log.
#include <cstdint>
#include <string>

namespace vantrel {

class ServiceAnnouncer {
public:
    virtual ~ServiceAnnouncer() = default;
    // The web client at port under name ("Vantrel on <host>"); a second call replaces the first.
    virtual void AnnounceWeb(const std::string& name, std::uint16_t port) = 0;
    // The name this machine is announced under ("<name>.local"; another after a conflict with a
    // machine of the same name); empty while not known. Any thread.
    virtual std::string AnnouncedHostName() const { return {}; }
};

} // namespace vantrel
