#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/contract/Service.h"
#include "core/firewall/FirewallWorker.h"
#include "core/platform/Firewall.h"

namespace vantrel {

// Opens the program's ports in the firewall at step 2 and takes them out at the end. Every call
// to the firewall runs on a worker thread of its own, never on the controller thread: firewalld
// may wait a minute for the pilot's answer to a password prompt, and row 0 says so meanwhile.
// Row 0: "Success" when the firewall took the rules and nothing known still drops, otherwise
// "N/A" with the hint of which ports to open. Where firewalld would still drop, it is asked to
// accept the ports in the zones of the interfaces discovery announces on, each opening with a
// lifetime that the service renews while it runs: a run that ends without closing them (a
// crash, a kill) leaves them open for minutes, not until firewalld reloads.
class FirewallService final : public Service {
public:
    // The interfaces discovery announces on (any thread).
    using Interfaces = std::function<std::vector<std::string>()>;
    // How long one opening in firewalld lives, and how often it is renewed.
    static constexpr std::chrono::seconds kPortLifetime{600};
    static constexpr std::chrono::seconds kRenewEvery{300};
    // What the exit waits at most for firewalld to close the ports.
    static constexpr std::chrono::milliseconds kCloseBudget{3000};

    explicit FirewallService(Firewall* firewall, Interfaces interfaces = {});
    ~FirewallService() override;

    std::string_view Name() const override { return "firewall"; }
    int Step() const override;
    void Start(ServiceHost& host) override;
    int TeardownOrder() const override { return teardown_order::kFirewall; }
    void Stop(ServiceHost& host) override;
    bool OnTimer(ServiceHost& host, int id) override;

    // The machine's links or addresses changed: firewalld is asked for the zones of the
    // interfaces discovery now announces on, when they are not the ones asked for before.
    void NetworkChanged(ServiceHost& host);

private:
    // What row 0 shows; kept so that a language switch shows it again in the new language.
    struct Outcome {
        enum class Kind { Waiting, Rules, Blocked, FirewalldOpen, FirewalldRefused, FirewalldNotRenewed };
        Kind kind = Kind::Waiting;
        bool rulesAdded = false;
        FirewallBlocker blocker;
        std::vector<std::string> zones;
        std::string reason;
    };

    struct RowText {
        int image = 0;
        std::string status;
        std::string description;
    };
    RowText Row(const ServiceHost& host) const;
    void Show(ServiceHost& host) const;
    // Worker thread: firewalld asked for the ports, at step 2 or again (a renewal, new interfaces).
    Outcome AskFirewalld(const std::vector<std::string>& interfaces, bool renewal);
    void AskAgain(ServiceHost& host, std::vector<std::string> interfaces);
    // From the worker to the controller thread.
    void Deliver(ServiceHost& host, Outcome outcome);
    void Apply(ServiceHost& host, Outcome outcome);

    Firewall* firewall_;
    Interfaces interfaces_;
    FirewallWorker worker_;
    // Controller thread.
    bool started_ = false;
    bool stopped_ = false;
    bool asking_ = false;  // firewalld holds ports of this run, or is being asked for them
    std::vector<std::string> askedInterfaces_;
    Outcome outcome_;
    // Posted results check it: they may run after the service has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vantrel
