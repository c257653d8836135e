#pragma once
#include <string>
#include <vector>

struct sd_bus;

namespace vantrel::linux_platform {

// One port range of firewalld's zone: "9100-9110" and "tcp".
struct FirewalldPort {
    std::string port;
    std::string protocol;
    bool operator==(const FirewalldPort&) const = default;
};

// firewalld's runtime configuration through its D-Bus interface on the system bus (or the bus
// at DBUS_SYSTEM_BUS_ADDRESS). Ports opened here live in the default zone until Close or until
// firewalld reloads; the permanent configuration is never touched. A port that was open before
// is left alone, and is not closed either.
class FirewalldPorts {
public:
    // busAddress empty: the system bus.
    explicit FirewalldPorts(std::string busAddress = {});
    ~FirewalldPorts();
    FirewalldPorts(const FirewalldPorts&) = delete;
    FirewalldPorts& operator=(const FirewalldPorts&) = delete;

    // True when firewalld owns its name on the bus.
    bool Running();
    // Opens each port that is not open yet. The pilot may be asked for a password by the
    // desktop's authentication agent (firewalld's policy). False with the reason at the first
    // port that fails; those opened before stay recorded for Close.
    bool Open(const std::vector<FirewalldPort>& ports, std::string& reason);
    // Closes every port Open opened; false with the reason of the first that failed.
    bool Close(std::string& reason);
    const std::vector<FirewalldPort>& Opened() const { return opened_; }

private:
    bool Connect(std::string& reason);

    std::string busAddress_;
    sd_bus* bus_ = nullptr;
    std::vector<FirewalldPort> opened_;
};

}  // namespace vantrel::linux_platform
