/*
 * Opens ports in firewalld zones with a timeout and closes them again. It keeps a file record of
 * what it opened so that a later run can clean up after one that died. Every D-Bus call goes
 * through Call, which sends it asynchronously and runs the sd-bus loop itself. That gives each
 * call its own time limit and lets Interrupt cut it short through an eventfd that Call polls next
 * to the bus. Open finds the zones of the given interfaces, removes recorded ports that are no
 * longer wanted, and adds or renews the wanted ones. Close removes whatever the record holds
 * within a time budget. The record is loaded once and rewritten after each change.
 */
#include "platform/linux/FirewalldPorts.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/files/AtomicFile.h"

namespace vantrel::linux_platform {
namespace {

using namespace std::chrono;

constexpr const char* kService = "org.fedoraproject.FirewallD1";
constexpr const char* kPath = "/org/fedoraproject/FirewallD1";
constexpr const char* kMain = "org.fedoraproject.FirewallD1";
constexpr const char* kZone = "org.fedoraproject.FirewallD1.zone";
// firewalld's own error names (and those of the polkit layer it used before) all start so; any
// other error (no reply, a timeout) comes from the bus, and the call may still take effect.
constexpr std::string_view kFirewalldErrors = "org.fedoraproject.";

constexpr const char* kInterrupted = "no answer: the program is ending";

// Uses microseconds on the monotonic clock, the clock sd_bus_get_timeout gives its deadline in.
std::uint64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// For example, "9100-9110/tcp in public".
std::string Name(const FirewalldPort& p) { return p.port + "/" + p.protocol + " in " + p.zone; }

// rfind from position 0 can match only at the start, so this is true exactly when text begins with
// prefix.
bool Starts(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The result of one call. ok is set only for a success reply that could be read, and reason
// explains any failure.
struct FirewalldPorts::Answer {
    bool ok = false;
    bool answered = false;  // firewalld answered (a refusal from it is final)
    std::string reason;     // firewalld's words ("NOT_ENABLED: ..."), or the bus's
    std::string text;       // a string reply
    bool flag = false;      // a boolean reply
};

// If eventfd fails, interruptFd_ is -1. Every use checks for that, so calls then simply cannot be
// interrupted.
FirewalldPorts::FirewalldPorts(std::string busAddress, std::filesystem::path record, std::chrono::milliseconds callLimit)
    : busAddress_(std::move(busAddress)), recordPath_(std::move(record)), callLimit_(callLimit),
      interruptFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FirewalldPorts::~FirewalldPorts() {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (interruptFd_ >= 0) ::close(interruptFd_);
}

// Makes the eventfd readable until ClearInterrupt reads it, so every Call until then returns at
// once with kInterrupted.
void FirewalldPorts::Interrupt() {
    const std::uint64_t one = 1;
    if (interruptFd_ >= 0 && ::write(interruptFd_, &one, sizeof one) < 0) return;
}

// Reading an eventfd returns its counter and resets it. The descriptor is non-blocking, so a read
// with nothing pending fails at once instead of waiting.
void FirewalldPorts::ClearInterrupt() {
    std::uint64_t count = 0;
    if (interruptFd_ >= 0 && ::read(interruptFd_, &count, sizeof count) < 0) return;
}

// A zero-timeout poll: true while an Interrupt is pending.
bool FirewalldPorts::Interrupted() const {
    pollfd fd{interruptFd_, POLLIN, 0};
    return interruptFd_ >= 0 && ::poll(&fd, 1, 0) > 0;
}

// On failure the reason carries strerror of the negated sd-bus code, and bus_ is left null so the
// next call tries again.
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
    // firewalld asks polkit, which may ask the pilot through the desktop's authentication agent.
    sd_bus_set_allow_interactive_authorization(bus_, 1);
    return true;
}

// Calls to the bus daemon's own interface go to the daemon's name and path; all others go to
// firewalld's. The strings are appended in order as "s" arguments, followed by one "i" when
// withTimeout is set.
FirewalldPorts::Answer FirewalldPorts::Call(const char* interface, const char* member,
                                            const std::vector<std::string>& strings, int timeout, bool withTimeout,
                                            std::chrono::milliseconds limit) {
    Answer answer;
    if (Interrupted()) {
        answer.reason = kInterrupted;
        return answer;
    }
    if (bus_ == nullptr) {
        answer.reason = "the system bus connection was lost";
        return answer;
    }
    const bool toBus = std::strcmp(interface, "org.freedesktop.DBus") == 0;
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, toBus ? "org.freedesktop.DBus" : kService,
                                           toBus ? "/org/freedesktop/DBus" : kPath, interface, member);
    for (std::size_t i = 0; r >= 0 && i < strings.size(); ++i) r = sd_bus_message_append(call, "s", strings[i].c_str());
    if (r >= 0 && withTimeout) r = sd_bus_message_append(call, "i", timeout);
    struct Pending {
        bool done = false;
        sd_bus_message* reply = nullptr;
    } pending;
    sd_bus_slot* slot = nullptr;
    // The limit becomes microseconds, at least 1, because sd-bus takes a timeout of zero to mean
    // its default.
    const auto limitUs = static_cast<std::uint64_t>(std::max<std::int64_t>(1, duration_cast<microseconds>(limit).count()));
    if (r >= 0)
        r = sd_bus_call_async(
            bus_, &slot, call,
            [](sd_bus_message* m, void* data, sd_bus_error*) {
                auto* p = static_cast<Pending*>(data);
                p->done = true;
                p->reply = sd_bus_message_ref(m);
                return 0;
            },
            &pending, limitUs);
    sd_bus_message_unref(call);
    // sd-bus ends the call with an error reply of its own when the limit passes.
    bool interrupted = false;
    // sd_bus_process runs until it has nothing more to do. A positive result only means progress,
    // so the loop goes round again without waiting.
    while (r >= 0 && !pending.done) {
        r = sd_bus_process(bus_, nullptr);
        if (r != 0 || pending.done) {
            if (r > 0) r = 0;
            continue;
        }
        std::uint64_t until = UINT64_MAX;
        sd_bus_get_timeout(bus_, &until);
        const std::uint64_t now = MonotonicUs();
        int waitMs = -1;
        // Waits until sd-bus's next deadline, rounded up to whole milliseconds and capped at 60 s;
        // for example, a deadline 2500 µs away gives (2500 + 999) / 1000 = 3 ms. With no deadline,
        // -1 waits indefinitely.
        if (until != UINT64_MAX) waitMs = until <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, 60'000));
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {interruptFd_, POLLIN, 0}};
        // A poll cut short by a signal simply goes round again.
        if (::poll(fds, interruptFd_ >= 0 ? 2 : 1, waitMs) < 0 && errno != EINTR) r = -errno;
        if (interruptFd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
            interrupted = true;
            break;
        }
    }
    sd_bus_slot_unref(slot);  // a call given up on gets no callback any more
    if (interrupted) {
        answer.reason = kInterrupted;
    } else if (r < 0) {
        answer.reason = std::string("the bus failed: ") + std::strerror(-r);
    } else if (sd_bus_message_is_method_error(pending.reply, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(pending.reply);
        const std::string name = error && error->name ? error->name : "";
        // answered is set only for error names in firewalld's namespace. Open forgets a port only
        // in that case; a bus timeout leaves the port recorded, since the call may still take
        // effect.
        answer.answered = Starts(name, kFirewalldErrors);
        answer.reason = error && error->message && *error->message ? error->message : name;
        // A 3000 ms limit reads "no answer within 3 s"; 2500 ms reads "no answer within 2500 ms".
        if (name == SD_BUS_ERROR_NO_REPLY || name == SD_BUS_ERROR_TIMEOUT)
            answer.reason = "no answer within " + (limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                                                            : std::to_string(limit.count()) + " ms");
    } else {
        char type = 0;
        const char* contents = nullptr;
        answer.ok = true;
        // Only the first value of the reply is read. A reply with no body, or of another type, is
        // ok with empty text and a false flag.
        if (sd_bus_message_peek_type(pending.reply, &type, &contents) > 0) {
            if (type == 'b') {
                int value = 0;
                answer.ok = sd_bus_message_read(pending.reply, "b", &value) >= 0;
                answer.flag = value != 0;
            } else if (type == 's') {
                const char* value = nullptr;
                answer.ok = sd_bus_message_read(pending.reply, "s", &value) >= 0;
                if (value) answer.text = value;
            }
        }
        if (!answer.ok) answer.reason = "firewalld's answer could not be read";
    }
    sd_bus_message_unref(pending.reply);
    // A connection the bus closed is made again at the next Open or Close.
    if (r < 0 && sd_bus_is_open(bus_) <= 0) {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
    return answer;
}

// firewalld counts as running when its well-known name has an owner. Any failed call counts as not
// running.
bool FirewalldPorts::Running() {
    std::string reason;
    if (!Connect(reason)) return false;
    const Answer owned = Call("org.freedesktop.DBus", "NameHasOwner", {kService}, 0, false, callLimit_);
    return owned.ok && owned.flag;
}

std::string FirewalldPorts::ZoneOf(const std::string& interface, const std::string& defaultZone) {
    // A failed query also falls back to the default zone instead of failing Open.
    const Answer zone = Call(kZone, "getZoneOfInterface", {interface}, 0, false, callLimit_);
    // An interface in no zone of its own is filtered by the default zone.
    return zone.ok && !zone.text.empty() ? zone.text : defaultZone;
}

bool FirewalldPorts::Remove(const FirewalldPort& port, std::chrono::milliseconds limit, std::string& reason) {
    const Answer removed = Call(kZone, "removePort", {port.zone, port.port, port.protocol}, 0, false, limit);
    // NOT_ENABLED means the port is already closed, so the removal counts as done.
    if (removed.ok || Starts(removed.reason, "NOT_ENABLED")) return true;
    reason = Name(port) + ": " + removed.reason;
    return false;
}

bool FirewalldPorts::Open(const std::vector<FirewalldPort>& ports, const std::vector<std::string>& interfaces,
                          std::chrono::seconds lifetime, std::vector<std::string>& zones, std::string& reason) {
    if (!Connect(reason)) return false;
    LoadRecord();
    // Connects, loads the record and asks for the default zone before touching any port; without
    // the default zone nothing is changed.
    const Answer defaultZone = Call(kMain, "getDefaultZone", {}, 0, false, callLimit_);
    if (!defaultZone.ok) {
        reason = "the default zone: " + defaultZone.reason;
        return false;
    }
    zones.clear();
    // Interfaces in the same zone collapse into one entry after the sort and unique. For example,
    // eth0 and wlan0 both in "home" give just "home", and no interfaces give the default zone.
    // wanted then holds every port in every zone.
    for (const std::string& interface : interfaces) zones.push_back(ZoneOf(interface, defaultZone.text));
    if (zones.empty()) zones.push_back(defaultZone.text);
    std::sort(zones.begin(), zones.end());
    zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
    std::vector<FirewalldPort> wanted;
    for (const std::string& zone : zones)
        for (const FirewalldPort& p : ports) wanted.push_back({p.port, p.protocol, zone});

    // Rewrites the file at once, so the record matches firewalld after each step even if the run
    // dies midway.
    auto forget = [this](const FirewalldPort& p) {
        std::erase(record_, p);
        SaveRecord();
    };
    // Ports of this program (or of a run that died) where they are no longer wanted.
    const std::vector<FirewalldPort> recorded = record_;
    // Iterates over a copy because forget edits record_. The first failed removal stops Open, with
    // reason set by Remove.
    for (const FirewalldPort& p : recorded) {
        if (std::find(wanted.begin(), wanted.end(), p) != wanted.end()) continue;
        if (!Remove(p, callLimit_, reason)) return false;
        forget(p);
    }
    for (const FirewalldPort& p : wanted) {
        if (std::find(record_.begin(), record_.end(), p) != record_.end()) {
            // firewalld keeps one timeout per port: taking the port out and in again renews it.
            if (!Remove(p, callLimit_, reason)) return false;
        } else {
            // A port not yet in the record is checked first, so a port opened by someone else is
            // neither added nor recorded.
            const Answer open = Call(kZone, "queryPort", {p.zone, p.port, p.protocol}, 0, false, callLimit_);
            if (!open.ok) {
                reason = Name(p) + ": " + open.reason;
                return false;
            }
            if (open.flag) continue;  // someone else's
            // Recorded before firewalld is asked: an answer that comes too late still opens it.
            record_.push_back(p);
            SaveRecord();
        }
        // lifetime, in seconds, becomes firewalld's timeout for the port, after which firewalld
        // closes it by itself.
        const Answer added = Call(kZone, "addPort", {p.zone, p.port, p.protocol},
                                  static_cast<int>(lifetime.count()), true, callLimit_);
        if (added.ok) continue;
        if (added.answered) forget(p);  // firewalld refused it: not open
        if (Starts(added.reason, "ALREADY_ENABLED")) continue;  // someone else opened it meanwhile
        reason = Name(p) + ": " + added.reason;
        return false;
    }
    return true;
}

bool FirewalldPorts::Close(std::chrono::milliseconds budget, std::string& reason) {
    LoadRecord();
    // An empty record returns before connecting, so Close costs nothing when no port was opened.
    if (record_.empty()) return true;
    if (!Connect(reason)) return false;
    const auto deadline = steady_clock::now() + budget;
    // Each call gets the time left until the shared deadline, at least 1 ms. A 5 s budget is split
    // among NameHasOwner and all the removals in turn.
    auto left = [&] { return std::max(milliseconds(1), duration_cast<milliseconds>(deadline - steady_clock::now())); };
    const Answer owned = Call("org.freedesktop.DBus", "NameHasOwner", {kService}, 0, false, left());
    // Only a definite "no owner" clears the record. A failed query still lets the removals be
    // tried.
    if (owned.ok && !owned.flag) {
        // A firewalld that stopped took its runtime ports with it.
        record_.clear();
        SaveRecord();
        return true;
    }
    bool ok = true;
    const std::vector<FirewalldPort> recorded = record_;
    // Keeps going after a failure so every recorded port is tried. reason holds the first failure,
    // and each removed port leaves the file at once.
    for (const FirewalldPort& p : recorded) {
        std::string why;
        if (Remove(p, left(), why)) {
            std::erase(record_, p);
            SaveRecord();
        } else if (ok) {
            reason = why;
            ok = false;
        }
    }
    return ok;
}

std::vector<FirewalldPort> FirewalldPorts::Recorded() {
    LoadRecord();
    return record_;
}

// One line per port: zone, port range and protocol, separated by tabs.
void FirewalldPorts::LoadRecord() {
    // The record is read once per object; after that the in-memory record is authoritative and
    // SaveRecord mirrors it. An empty path, or a file that ReadWholeFile cannot read under its 64
    // KiB cap, leaves the record empty.
    if (loaded_) return;
    loaded_ = true;
    std::string bytes;
    if (recordPath_.empty() || !ReadWholeFile(recordPath_, bytes, 64 * 1024)) return;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        FirewalldPort p;
        std::istringstream fields(line);
        // For example, "public\t9100-9110\tudp". Lines with a missing or empty field are skipped,
        // and a duplicate line is kept once.
        if (!std::getline(fields, p.zone, '\t') || !std::getline(fields, p.port, '\t') ||
            !std::getline(fields, p.protocol) || p.zone.empty() || p.port.empty() || p.protocol.empty())
            continue;
        if (std::find(record_.begin(), record_.end(), p) == record_.end()) record_.push_back(std::move(p));
    }
}

void FirewalldPorts::SaveRecord() {
    if (recordPath_.empty()) return;
    std::error_code ec;
    // An empty record removes the file instead of leaving an empty one, so a later run finds
    // nothing to clean up.
    if (record_.empty()) {
        std::filesystem::remove(recordPath_, ec);
        return;
    }
    std::string text;
    for (const FirewalldPort& p : record_) text += p.zone + "\t" + p.port + "\t" + p.protocol + "\n";
    // A failure to create the directory is ignored here.
    std::filesystem::create_directories(recordPath_.parent_path(), ec);
    WriteFileAtomically(recordPath_, text);
}

}  // namespace vantrel::linux_platform
