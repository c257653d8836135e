/*
 * Opens and closes the program's ports through firewalld's D-Bus zone interface, in the runtime
 * configuration of the default zone. Open makes the connection in bus_ that RuleNames, AddRule and
 * RemoveRule use. Each of those sends zone calls through CallZone and maps firewalld's errors to
 * firewall_error codes, and Close drops the connection. opened_ holds the rules this object added,
 * so RemoveRule closes only those. Running uses a throwaway connection of its own, while
 * OtherBlocker reuses bus_ or opens it just for its query.
 */
#include "platform/linux/FirewalldFirewall.h"

#include "core/net/FirewallRules.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdarg>
#include <string_view>

namespace vantrel::linux_platform {

namespace {

// firewalld answers at once, or after polkit has decided (never interactively: no password
// prompt at the program's start-up).
constexpr std::uint64_t kCallTimeoutUsec = 10'000'000;
// The default zone, in every call that names a zone.
constexpr const char* kDefaultZone = "";

// An empty address means the system bus. Otherwise a private connection is made to that address
// and marked as a bus client so it registers on the bus; a partly built connection is released on
// any failure.
sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (address.empty()) return sd_bus_open_system(&bus) < 0 ? nullptr : bus;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// Refusals by bus policy, by authorization or by firewalld's own check count as access denied. A
// missing service, object or method, or no reply in time, counts as not available. Anything else
// counts as failed.
std::uint32_t ErrorCode(const sd_bus_error& e) {
    if (sd_bus_error_has_names(&e, SD_BUS_ERROR_ACCESS_DENIED, SD_BUS_ERROR_AUTH_FAILED,
                               SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED,
                               "org.fedoraproject.FirewallD1.NotAuthorizedException"))
        return firewall_error::kAccessDenied;
    if (sd_bus_error_has_names(&e, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER,
                               SD_BUS_ERROR_UNKNOWN_OBJECT, SD_BUS_ERROR_UNKNOWN_METHOD, SD_BUS_ERROR_NO_REPLY,
                               SD_BUS_ERROR_TIMEOUT))
        return firewall_error::kNotAvailable;
    return firewall_error::kFailed;
}

// firewalld reports a port already in (or not in) the zone as an error whose message starts
// with its code.
bool MessageStartsWith(const sd_bus_error& e, std::string_view code) {
    return e.message != nullptr && std::string_view(e.message).starts_with(code);
}

// One call on the zone interface. The reply goes to `reply` (the caller unrefs it); on failure
// `failure` holds firewalld's error.
bool CallZone(sd_bus* bus, const char* member, sd_bus_message** reply, sd_bus_error* failure, const char* types,
              ...) {
    // The variadic arguments are appended according to `types`, so each caller's signature must
    // match its arguments, e.g. "sss" for zone, port range and protocol.
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, kFirewalldName, kFirewalldPath, kFirewalldZoneInterface, member) < 0)
        return false;
    va_list arguments;
    va_start(arguments, types);
    const int appended = sd_bus_message_appendv(call, types, arguments);
    va_end(arguments);
    // Only a fully built message is sent, and it waits up to 10 s. The call message is released
    // either way, but any reply stays with the caller.
    const bool ok = appended >= 0 && sd_bus_call(bus, call, kCallTimeoutUsec, failure, reply) >= 0;
    sd_bus_message_unref(call);
    return ok;
}

// A first port of 9100 and a last of 9110 give "9100-9110", the range form firewalld takes.
std::string PortRange(std::uint16_t first, std::uint16_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

// Any protocol other than UDP is sent as "tcp".
const char* ProtocolName(int protocol) { return protocol == kProtocolUdp ? "udp" : "tcp"; }

// Returns the program's rule of that name, or null when ProgramFirewallRules has none.
const FirewallRule* ProgramRule(const std::string& name) {
    const auto& rules = ProgramFirewallRules();
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const FirewallRule& r) { return r.name == name; });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace

FirewalldFirewall::FirewalldFirewall(std::string busAddress) : busAddress_(std::move(busAddress)) {}

FirewalldFirewall::~FirewalldFirewall() { Close(); }

// Asks the bus daemon's NameHasOwner on its own connection. A failure to connect, call or read the
// answer counts as not running.
bool FirewalldFirewall::Running(const std::string& busAddress) {
    sd_bus* bus = Connect(busAddress);
    if (bus == nullptr) return false;
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const bool asked = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameHasOwner", &failure, &reply, "s", kFirewalldName) >= 0 &&
                       sd_bus_message_read(reply, "b", &owned) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&failure);
    sd_bus_flush_close_unref(bus);
    return asked && owned != 0;
}

bool FirewalldFirewall::Open(std::uint32_t& error) {
    // A second Open keeps the existing connection; error is written only on failure.
    if (bus_ != nullptr) return true;
    bus_ = Connect(busAddress_);
    if (bus_ == nullptr) error = firewall_error::kNotAvailable;
    return bus_ != nullptr;
}

void FirewalldFirewall::Close() {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
}

// Queries the program's whole port range for the protocol, not one rule's range. bus_ must already
// be open.
std::optional<bool> FirewalldFirewall::PortOpen(const char* protocol, std::uint32_t& error) {
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int open = 0;
    const std::string ports = PortRange(kFirewallFirstPort, kFirewallLastPort);
    const bool ok = CallZone(bus_, "queryPort", &reply, &failure, "sss", kDefaultZone, ports.c_str(), protocol) &&
                    sd_bus_message_read(reply, "b", &open) >= 0;
    if (!ok) error = ErrorCode(failure);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&failure);
    if (!ok) return std::nullopt;
    return open != 0;
}

std::optional<std::vector<std::string>> FirewalldFirewall::RuleNames(std::uint32_t& error) {
    if (bus_ == nullptr) {
        error = firewall_error::kNotAvailable;
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Each inbound rule is listed when its protocol's range is open in the default zone, whoever
    // opened it. The first failed query abandons the whole list.
    for (const FirewallRule& rule : ProgramFirewallRules()) {
        if (rule.direction == kDirectionOut) {
            names.push_back(rule.name);
            continue;
        }
        const std::optional<bool> open = PortOpen(ProtocolName(rule.protocol), error);
        if (!open) return std::nullopt;
        if (*open) names.push_back(rule.name);
    }
    return names;
}

bool FirewalldFirewall::AddRule(const FirewallRule& rule, std::uint32_t& error) {
    if (rule.direction == kDirectionOut) return true;
    if (bus_ == nullptr) {
        error = firewall_error::kNotAvailable;
        return false;
    }
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string ports = PortRange(rule.firstPort, rule.lastPort);
    // Runtime only, with no time-out: it lasts until the program closes it, or until firewalld
    // reloads.
    const bool added = CallZone(bus_, "addPort", &reply, &failure, "sssi", kDefaultZone, ports.c_str(),
                                ProtocolName(rule.protocol), 0);
    // Opened by someone else meanwhile: open, but not the program's to close.
    const bool alreadyOpen = !added && MessageStartsWith(failure, "ALREADY_ENABLED");
    // opened_ is what RemoveRule checks, so only a port this call added is ever closed by this
    // object.
    if (added) opened_.insert(rule.name);
    if (!added && !alreadyOpen) error = ErrorCode(failure);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&failure);
    return added || alreadyOpen;
}

bool FirewalldFirewall::RemoveRule(const std::string& name, std::uint32_t& error) {
    // A name that is not one of the program's rules also counts as success.
    const FirewallRule* rule = ProgramRule(name);
    // Only what this run opened is closed.
    if (rule == nullptr || opened_.count(name) == 0) return true;
    if (bus_ == nullptr) {
        error = firewall_error::kNotAvailable;
        return false;
    }
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string ports = PortRange(rule->firstPort, rule->lastPort);
    // A NOT_ENABLED refusal means the port is already closed, for example after a firewalld
    // reload, so it counts as removed and leaves opened_.
    const bool removed =
        CallZone(bus_, "removePort", &reply, &failure, "sss", kDefaultZone, ports.c_str(), ProtocolName(rule->protocol)) ||
        MessageStartsWith(failure, "NOT_ENABLED");
    if (removed) opened_.erase(name);
    else error = ErrorCode(failure);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&failure);
    return removed;
}

// Reports firewalld as the blocker when it cannot be reached, or when either range is closed or
// unknown. The UDP query is skipped after a failed TCP one, and query errors are discarded.
FirewallBlocker FirewalldFirewall::OtherBlocker() {
    std::uint32_t error = 0;
    const bool wasOpen = bus_ != nullptr;
    FirewallBlocker blocker;
    if (Open(error)) {
        const std::optional<bool> tcp = PortOpen("tcp", error);
        const std::optional<bool> udp = tcp ? PortOpen("udp", error) : std::nullopt;
        // Not known to be open: firewalld runs, so it drops them.
        if (!tcp || !udp || !*tcp || !*udp) blocker.kind = FirewallBlocker::Kind::Firewalld;
    } else {
        blocker.kind = FirewallBlocker::Kind::Firewalld;
    }
    // A connection made just for this query is closed again; one that was already open is kept.
    if (!wasOpen) Close();
    return blocker;
}

} // namespace vantrel::linux_platform
