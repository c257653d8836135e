#pragma once
// The web client announced through the Avahi daemon as an _http._tcp service. Avahi's client runs
// its own event thread (its threaded poll); every call into the client holds that thread's lock.
// When no daemon runs, the log says so once and nothing else happens.
#include "core/log/Log.h"
#include "core/platform/ServiceAnnouncer.h"

#include <mutex>
#include <string>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace vantrel::linux_platform {

class AvahiAnnouncer final : public ServiceAnnouncer {
public:
    explicit AvahiAnnouncer(Logger log) : log_(std::move(log)) {}
    ~AvahiAnnouncer() override;

    void AnnounceWeb(const std::string& name, std::uint16_t port) override;
    std::string AnnouncedHostName() const override;

private:
    static void OnClient(AvahiClient* client, int state, void* self);
    static void OnGroup(AvahiEntryGroup* group, int state, void* self);
    // On Avahi's thread, or with its lock held.
    void Publish(AvahiClient* client);

    Logger log_;
    std::mutex startMutex_; // the first call starts the client
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    bool unavailable_ = false;
    // Guarded by the threaded poll's lock once the client runs.
    AvahiEntryGroup* group_ = nullptr;
    std::string name_;
    std::uint16_t port_ = 0;
    mutable std::mutex hostNameMutex_;
    std::string hostName_; // the daemon's name for this machine while it runs
};

} // namespace vantrel::linux_platform
