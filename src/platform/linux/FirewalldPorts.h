#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct sd_bus;

namespace vantrel::linux_platform {

// One port range of a firewalld zone: "9100-9110" and "tcp"; the zone empty where it is not yet known.
struct FirewalldPort {
    std::string port;
    std::string protocol;
    std::string zone;
    bool operator==(const FirewalldPort&) const = default;
};

// firewalld's runtime configuration through its D-Bus interface on the system bus (or the bus
// at DBUS_SYSTEM_BUS_ADDRESS). The ports are opened in the zones of the given interfaces, each
// with firewalld's timeout, so that an opening nobody renews closes by itself; the permanent
// configuration is never touched. Before firewalld is asked to open a port, the port is written
// to the record file, which lists every port this program may have opened and not yet closed:
// a run that dies leaves its ports in it, and the next run takes them as its own (renews or
// closes them). A port that was open and is not in the record belongs to someone else and is
// neither opened nor closed.
//
// firewalld asks polkit for each change, and may show the pilot a password prompt; every call
// waits at most its limit, and Interrupt (from any thread) makes a waiting call return at once.
// Otherwise one thread at a time.
class FirewalldPorts {
public:
    // busAddress empty: the system bus; record empty: nothing is recorded.
    explicit FirewalldPorts(std::string busAddress = {}, std::filesystem::path record = {},
                            std::chrono::milliseconds callLimit = std::chrono::seconds(60));
    ~FirewalldPorts();
    FirewalldPorts(const FirewalldPorts&) = delete;
    FirewalldPorts& operator=(const FirewalldPorts&) = delete;

    // True when firewalld owns its name on the bus.
    bool Running();
    // Opens each port (zone ignored) in the zone of each interface (the default zone when there
    // are none, or for an interface in no zone) for lifetime: a recorded port is removed and
    // added again, which renews it; one that is not open is recorded and added; one open and
    // not recorded is left alone. Recorded ports of zones no longer asked for are closed. False
    // with the reason at the first port that fails (a refusal, or no answer within the limit).
    // zones: the zones asked for.
    bool Open(const std::vector<FirewalldPort>& ports, const std::vector<std::string>& interfaces,
              std::chrono::seconds lifetime, std::vector<std::string>& zones, std::string& reason);
    // Closes every recorded port, waiting at most budget in all; false with the reason of the
    // first that stays open (it stays recorded).
    bool Close(std::chrono::milliseconds budget, std::string& reason);
    void Interrupt();
    void ClearInterrupt();
    // The ports the record names.
    std::vector<FirewalldPort> Recorded();

private:
    struct Answer;
    bool Connect(std::string& reason);
    bool Interrupted() const;
    // One method call; false with the reason when it failed, answered says whether firewalld
    // itself answered (its refusal is final; a call with no answer may still take effect).
    Answer Call(const char* interface, const char* member, const std::vector<std::string>& strings, int timeout,
                bool withTimeout, std::chrono::milliseconds limit);
    bool Remove(const FirewalldPort& port, std::chrono::milliseconds limit, std::string& reason);
    std::string ZoneOf(const std::string& interface, const std::string& defaultZone);
    void LoadRecord();
    void SaveRecord();

    std::string busAddress_;
    std::filesystem::path recordPath_;
    std::chrono::milliseconds callLimit_;
    sd_bus* bus_ = nullptr;
    int interruptFd_ = -1;
    bool loaded_ = false;
    std::vector<FirewalldPort> record_;
};

}  // namespace vantrel::linux_platform
