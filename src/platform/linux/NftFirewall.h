#pragma once
#include "core/platform/Firewall.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::linux_platform {

// One rule of an nftables listing.
struct NftRule {
    std::string chain;
    int handle = 0;
    std::string comment;
};
// The rules of a `nft -a list table` listing, in listing order.
std::vector<NftRule> ParseNftRules(std::string_view listing);

// The first input base chain of another table than `ownTable` (family inet) that drops what is
// not accepted before (a drop policy, or a last rule that drops everything), from a `nft list
// ruleset` listing. A table that accepts TCP and UDP 9100-9110 anywhere counts as open. ufw
// and firewalld are told by their chains' and tables' names.
FirewallBlocker FindInputBlocker(std::string_view ruleset, std::string_view ownTable);

// The program's rules as an nftables table of its own (family inet) with an input and an output
// chain; each rule carries its name as its comment. The table goes when its last rule goes.
// Changing nftables needs CAP_NET_ADMIN; without it every call fails with kAccessDenied and
// nothing else happens.
class NftFirewall : public Firewall {
public:
    // command: how to run nft (a test may put a privilege-dropping wrapper in front).
    explicit NftFirewall(std::vector<std::string> command = {"nft"}, std::string table = "vantrel");

    bool Open(std::uint32_t& error) override;
    std::optional<std::vector<std::string>> RuleNames(std::uint32_t& error) override;
    bool AddRule(const FirewallRule& rule, std::uint32_t& error) override;
    bool RemoveRule(const std::string& name, std::uint32_t& error) override;
    void Close() override {}
    FirewallBlocker OtherBlocker() override;

private:
    std::optional<std::vector<NftRule>> ListRules(std::uint32_t& error);
    bool Run(const std::string& script, std::uint32_t& error);

    std::vector<std::string> command_;
    std::string table_;
};

} // namespace vantrel::linux_platform
