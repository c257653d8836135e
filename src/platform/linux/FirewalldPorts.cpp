#include "platform/linux/FirewalldPorts.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace vantrel::linux_platform {
namespace {

constexpr const char* kService = "org.fedoraproject.FirewallD1";
constexpr const char* kPath = "/org/fedoraproject/FirewallD1";
constexpr const char* kZone = "org.fedoraproject.FirewallD1.zone";
// The default zone: firewalld takes an empty zone name for it.
constexpr const char* kDefaultZone = "";
// Long enough for a pilot to answer the authentication agent's password prompt.
constexpr std::uint64_t kCallTimeoutUs = 60'000'000;

// firewalld's own words for a refusal ("NotAuthorizedException: ..."), or the bus's.
std::string Reason(const sd_bus_error& error, int r) {
    if (error.message != nullptr && *error.message != '\0') return error.message;
    if (error.name != nullptr) return error.name;
    return std::strerror(-r);
}

}  // namespace

FirewalldPorts::FirewalldPorts(std::string busAddress) : busAddress_(std::move(busAddress)) {}

FirewalldPorts::~FirewalldPorts() {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool FirewalldPorts::Connect(std::string& reason) {
    if (bus_ != nullptr) return true;
    int r = 0;
    if (busAddress_.empty()) {
        r = sd_bus_open_system(&bus_);
    } else if ((r = sd_bus_new(&bus_)) >= 0) {
        if ((r = sd_bus_set_address(bus_, busAddress_.c_str())) >= 0 && (r = sd_bus_set_bus_client(bus_, 1)) >= 0)
            r = sd_bus_start(bus_);
    }
    if (r < 0) {
        if (bus_ != nullptr) sd_bus_unref(bus_);
        bus_ = nullptr;
        reason = std::string("the system bus cannot be reached: ") + std::strerror(-r);
        return false;
    }
    sd_bus_set_allow_interactive_authorization(bus_, 1);
    sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
    return true;
}

bool FirewalldPorts::Running() {
    std::string reason;
    if (!Connect(reason)) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error, &reply, "s", kService);
    if (r >= 0) r = sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0 && owned != 0;
}

bool FirewalldPorts::Open(const std::vector<FirewalldPort>& ports, std::string& reason) {
    if (!Connect(reason)) return false;
    for (const FirewalldPort& p : ports) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int open = 0;
        int r = sd_bus_call_method(bus_, kService, kPath, kZone, "queryPort", &error, &reply, "sss", kDefaultZone,
                                   p.port.c_str(), p.protocol.c_str());
        if (r >= 0) r = sd_bus_message_read(reply, "b", &open);
        reply = sd_bus_message_unref(reply);
        if (r >= 0 && open == 0) {
            r = sd_bus_call_method(bus_, kService, kPath, kZone, "addPort", &error, &reply, "sssi", kDefaultZone,
                                   p.port.c_str(), p.protocol.c_str(), 0);
            reply = sd_bus_message_unref(reply);
            if (r >= 0) opened_.push_back(p);
        }
        if (r < 0) {
            reason = p.port + "/" + p.protocol + ": " + Reason(error, r);
            sd_bus_error_free(&error);
            return false;
        }
        sd_bus_error_free(&error);
    }
    return true;
}

bool FirewalldPorts::Close(std::string& reason) {
    bool ok = true;
    if (!opened_.empty() && !Connect(reason)) return false;
    for (const FirewalldPort& p : opened_) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int r = sd_bus_call_method(bus_, kService, kPath, kZone, "removePort", &error, &reply, "sss",
                                         kDefaultZone, p.port.c_str(), p.protocol.c_str());
        sd_bus_message_unref(reply);
        if (r < 0 && ok) {
            reason = p.port + "/" + p.protocol + ": " + Reason(error, r);
            ok = false;
        }
        sd_bus_error_free(&error);
    }
    opened_.clear();
    return ok;
}

}  // namespace vantrel::linux_platform
