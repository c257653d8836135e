#pragma once
// A private D-Bus daemon of the test's own, and on it a stand-in for firewalld: its name, its
// object and the zone methods the program calls (addPort, removePort, queryPort), keeping the
// default zone's open ports in memory. Running firewalld itself would change the machine's
// firewall.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>


namespace vantrel::test {

class FirewalldStandIn {
public:
    // Starts the bus; `serve` false leaves firewalld's name unowned (firewalld not running).
    explicit FirewalldStandIn(bool serve = true);
    ~FirewalldStandIn();
    FirewalldStandIn(const FirewalldStandIn&) = delete;
    FirewalldStandIn& operator=(const FirewalldStandIn&) = delete;

    // Empty when the bus or the stand-in did not start; Error() says why.
    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }
    // The bus's address ("unix:path=..."), for the program's DBUS_SYSTEM_BUS_ADDRESS.
    const std::string& Address() const { return address_; }

    // The default zone's open ports, as "9100-9110/tcp".
    std::set<std::string> OpenPorts() const;
    void OpenPort(const std::string& portAndProtocol);
    // Every change the stand-in refuses, as firewalld does for a caller polkit does not authorise.
    void Refuse(bool refuse) { refuse_.store(refuse); }
    // The zone every call named ("" for the default zone), in order.
    std::vector<std::string> Zones() const;

private:
    // addPort, removePort and queryPort, on the bus's thread.
    static int Handle(sd_bus_message* m, void* self, sd_bus_error* error);
    void Serve();

    TempDir folder_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
    std::string error_;
    bool ready_ = false;
    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> refuse_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::set<std::string> open_;
    std::vector<std::string> zones_;
};

} // namespace vantrel::test
