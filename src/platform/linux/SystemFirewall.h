#pragma once
#include "core/platform/Firewall.h"
#include "platform/linux/FirewalldPorts.h"
#include "platform/linux/NftFirewall.h"

namespace vantrel::linux_platform {

// The firewall as the program meets it on Linux: its own rules in an nftables table, and
// firewalld, where it runs, asked to accept the ports itself (its tables drop whatever its
// zone does not allow, whatever other tables accept).
class SystemFirewall final : public Firewall {
public:
    // record: the file that lists the ports firewalld opened for the program (FirewalldPorts).
    SystemFirewall(NftFirewall nft = NftFirewall(), std::string busAddress = {}, std::filesystem::path record = {})
        : nft_(std::move(nft)), firewalld_(std::move(busAddress), std::move(record)) {}

    bool Open(std::uint32_t& error) override { return nft_.Open(error); }
    std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) override { return nft_.RuleNames(error); }
    bool AddRule(const FirewallRule& rule, std::uint32_t& error) override { return nft_.AddRule(rule, error); }
    bool RemoveRule(const std::string& name, std::uint32_t& error) override { return nft_.RemoveRule(name, error); }
    void Close() override { nft_.Close(); }
    // What nftables shows; else firewalld when it owns its name on the bus (nftables cannot be
    // read without CAP_NET_ADMIN, firewalld's name can).
    FirewallBlocker OtherBlocker() override;
    bool OpenPortsInBlocker(const PortRequest& request, std::vector<std::string>& zones, std::string& reason) override;
    bool ClosePortsInBlocker(std::chrono::milliseconds budget, std::string& reason) override {
        return firewalld_.Close(budget, reason);
    }
    void Interrupt() override { firewalld_.Interrupt(); }
    void ClearInterrupt() override { firewalld_.ClearInterrupt(); }

private:
    NftFirewall nft_;
    FirewalldPorts firewalld_;
};

}  // namespace vantrel::linux_platform
