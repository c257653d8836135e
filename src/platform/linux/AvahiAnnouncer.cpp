/*
 * Publishes the web client as an _http._tcp service through Avahi. The first AnnounceWeb creates a
 * threaded poll and a client, then starts the poll's thread. If any of those steps fails, it logs
 * once, frees what it made and marks itself unavailable, and every later call returns at once.
 * Later calls take the poll's lock, store the new name and port, reset the entry group and publish
 * again. OnClient and OnGroup run on Avahi's thread. A running client records the host name and
 * publishes. A collision or re-registration resets the group, and a name collision within the
 * group retries under an alternative name.
 */
#include "platform/linux/AvahiAnnouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace vantrel::linux_platform {

// The poll thread is stopped first so that no callback runs while the client is freed, and the
// client is freed before the poll it was built on.
AvahiAnnouncer::~AvahiAnnouncer() {
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_); // frees the group too
    if (poll_) avahi_threaded_poll_free(poll_);
}

void AvahiAnnouncer::AnnounceWeb(const std::string& name, std::uint16_t port) {
    std::lock_guard lock(startMutex_);
    if (unavailable_) return;
    if (poll_ == nullptr) {
        // Name and port are stored before the client exists, so the callback that sees the client
        // running can publish them.
        name_ = name;
        port_ = port;
        poll_ = avahi_threaded_poll_new();
        int error = 0;
        if (poll_)
            client_ = avahi_client_new(
                avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                [](AvahiClient* c, AvahiClientState state, void* self) { OnClient(c, state, self); }, this, &error);
        if (client_ == nullptr || avahi_threaded_poll_start(poll_) < 0) {
            unavailable_ = true;
            log_.Info(std::string("Avahi is not available (") + avahi_strerror(error) +
                      "): the web client is not announced by name; its address works");
            if (client_) avahi_client_free(client_);
            client_ = nullptr;
            if (poll_) avahi_threaded_poll_free(poll_);
            poll_ = nullptr;
        }
        return;
    }
    // The poll's lock is taken because group_, name_ and port_ are also used by callbacks on
    // Avahi's thread.
    avahi_threaded_poll_lock(poll_);
    name_ = name;
    port_ = port;
    // The reset withdraws the old service, so the add in Publish carries the new name and port.
    if (group_) avahi_entry_group_reset(group_);
    Publish(client_);
    avahi_threaded_poll_unlock(poll_);
}

std::string AvahiAnnouncer::AnnouncedHostName() const {
    std::lock_guard lock(hostNameMutex_);
    return hostName_;
}

void AvahiAnnouncer::OnClient(AvahiClient* client, int state, void* self) {
    auto& announcer = *static_cast<AvahiAnnouncer*>(self);
    {
        // The daemon renames this machine after a conflict ("name-2.local") and runs again.
        const char* name = state == AVAHI_CLIENT_S_RUNNING ? avahi_client_get_host_name_fqdn(client) : nullptr;
        std::lock_guard lock(announcer.hostNameMutex_);
        announcer.hostName_ = name ? name : "";
    }
    if (state == AVAHI_CLIENT_S_RUNNING) announcer.Publish(client);
    // The service is withdrawn here and published again once the client reports running.
    if (state == AVAHI_CLIENT_S_COLLISION || state == AVAHI_CLIENT_S_REGISTERING) {
        if (announcer.group_) avahi_entry_group_reset(announcer.group_);
    }
    if (state == AVAHI_CLIENT_FAILURE)
        announcer.log_.Warning(std::string("Avahi failed: ") + avahi_strerror(avahi_client_errno(client)));
}

void AvahiAnnouncer::OnGroup(AvahiEntryGroup* group, int state, void* self) {
    auto& announcer = *static_cast<AvahiAnnouncer*>(self);
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        announcer.log_.Info("the web client is announced as \"" + announcer.name_ + "\"");
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another machine took the name: the next free one ("... #2").
        char* other = avahi_alternative_service_name(announcer.name_.c_str());
        announcer.name_ = other;
        avahi_free(other);
        avahi_entry_group_reset(group);
        announcer.Publish(avahi_entry_group_get_client(group));
    }
}

void AvahiAnnouncer::Publish(AvahiClient* client) {
    // Does nothing until a port has been given and the client is running; OnClient calls it again
    // on reaching the running state.
    if (client == nullptr || port_ == 0 || avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING) return;
    if (group_ == nullptr) {
        // The group is created once and kept; later publishes reuse it after a reset.
        group_ = avahi_entry_group_new(
            client, [](AvahiEntryGroup* g, AvahiEntryGroupState state, void* self) { OnGroup(g, state, self); }, this);
        if (group_ == nullptr) return;
    }
    // AVAHI_PROTO_INET announces IPv4 addresses only. A rejected add or commit is logged and not
    // retried.
    if (avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), name_.c_str(),
                                      "_http._tcp", nullptr, nullptr, port_, nullptr) < 0 ||
        avahi_entry_group_commit(group_) < 0)
        log_.Warning(std::string("Avahi did not take the web client's announcement: ") +
                     avahi_strerror(avahi_client_errno(client)));
}

} // namespace vantrel::linux_platform
