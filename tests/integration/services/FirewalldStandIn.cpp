/*
 * Starts a session dbus-daemon on a socket in a temporary folder and, when asked to serve, takes
 * firewalld's bus name and object on it and answers the zone's port methods from a thread of its
 * own. The constructor stops at the first failing step, writes why in error_, and sets ready_ only
 * at the end. The bus thread and the test's thread share the open ports and the named zones under
 * one mutex; refusing is an atomic flag. The destructor stops the loop, joins the thread, then
 * closes the bus.
 */
#include "FirewalldStandIn.h"

#include "platform/linux/FirewalldFirewall.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>

using namespace std::chrono_literals;

namespace vantrel::test {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

std::string PortKey(const char* port, const char* protocol) { return std::string(port) + "/" + protocol; }

} // namespace

FirewalldStandIn::FirewalldStandIn(bool serve) {
    if (!std::filesystem::exists(kDaemon)) {
        error_ = "dbus-daemon is not installed";
        return;
    }
    const std::string socket = (folder_.path() / "bus").string();
    daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{kDaemon, "--session", "--nofork",
                                                                       "--print-address", "--address=unix:path=" + socket});
    // The daemon prints its address once it listens; nothing within 10 s, or an empty line, counts
    // as not started.
    const auto printed = daemon_->Started() ? daemon_->ReadLine(10s) : std::nullopt;
    if (!printed || printed->empty()) {
        error_ = "the private bus did not start";
        return;
    }
    address_ = "unix:path=" + socket;
    if (!serve) {
        ready_ = true;
        return;
    }

    // Static, since sd-bus keeps using the vtable after this constructor returns.
    static const sd_bus_vtable kZone[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("addPort", "sssi", "s", Handle, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("removePort", "sss", "s", Handle, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("queryPort", "sss", "b", Handle, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    // Steps run in order and stop at the first failure; bus_ may then be allocated, and the
    // destructor releases it.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, linux_platform::kFirewalldPath, linux_platform::kFirewalldZoneInterface,
                                 kZone, this) < 0 ||
        sd_bus_request_name(bus_, linux_platform::kFirewalldName, 0) < 0) {
        error_ = "the stand-in could not take firewalld's name on the private bus";
        return;
    }
    // The thread starts only after the name is owned, so Serve works on a finished bus.
    thread_ = std::thread([this] { Serve(); });
    ready_ = true;
}

FirewalldStandIn::~FirewalldStandIn() {
    // Serve sees the flag within one 50 ms wait, so the join does not hang.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

void FirewalldStandIn::Serve() {
    while (!stop_.load()) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return;
        // A positive result means a message was handled and more may be queued, so the loop
        // processes again before waiting.
        if (r > 0) continue;
        sd_bus_wait(bus_, 50'000); // wakes at least every 50 ms to see the stop
    }
}

int FirewalldStandIn::Handle(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto& standIn = *static_cast<FirewalldStandIn*>(self);
    // zone, port range and protocol lead every call (addPort adds a time-out, not used here).
    const char* zone = nullptr;
    const char* port = nullptr;
    const char* protocol = nullptr;
    // Reading "sss" works for addPort too: its time-out comes after and is left unread.
    if (const int r = sd_bus_message_read(m, "sss", &zone, &port, &protocol); r < 0) return r;
    const std::string member = sd_bus_message_get_member(m);
    const std::string key = PortKey(port, protocol);
    std::lock_guard lock(standIn.mutex_);
    // Every call's zone is recorded, queries included, before refusal or error.
    standIn.zones_.emplace_back(zone);
    if (member == "queryPort") return sd_bus_reply_method_return(m, "b", standIn.open_.count(key) != 0 ? 1 : 0);
    if (standIn.refuse_.load())
        return sd_bus_error_set(error, "org.fedoraproject.FirewallD1.NotAuthorizedException", "authorization failed");
    const bool adding = member == "addPort";
    const bool changed = adding ? standIn.open_.insert(key).second : standIn.open_.erase(key) != 0;
    // Example: addPort "9100-9110", "tcp" when "9100-9110/tcp" is already open fails with
    // "ALREADY_ENABLED: '9100-9110:tcp' in 'public'".
    if (!changed)
        return sd_bus_error_setf(error, "org.fedoraproject.FirewallD1.Exception", "%s: '%s:%s' in 'public'",
                                 adding ? "ALREADY_ENABLED" : "NOT_ENABLED", port, protocol);
    // The reply is "public" whatever zone was named.
    return sd_bus_reply_method_return(m, "s", "public");
}

std::set<std::string> FirewalldStandIn::OpenPorts() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void FirewalldStandIn::OpenPort(const std::string& portAndProtocol) {
    std::lock_guard lock(mutex_);
    open_.insert(portAndProtocol);
}

std::vector<std::string> FirewalldStandIn::Zones() const {
    std::lock_guard lock(mutex_);
    return zones_;
}

} // namespace vantrel::test
