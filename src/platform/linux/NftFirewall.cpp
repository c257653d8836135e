#include "platform/linux/NftFirewall.h"

#include "platform/linux/CommandRunner.h"

#include <charconv>

namespace vantrel::linux_platform {

namespace {

std::uint32_t ErrorOf(const CommandResult& result) {
    if (!result.started) return firewall_error::kNotAvailable;
    if (result.output.find("Operation not permitted") != std::string::npos)
        return firewall_error::kAccessDenied;
    return firewall_error::kFailed;
}

// Rule names end up in nft's command language inside a quoted comment; anything that could end
// the quotes or the command is refused rather than escaped.
bool IsSafeComment(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\' || c == ';') return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

const char* ChainOf(int direction) {
    return direction == kDirectionOut ? "output" : "input";
}

} // namespace

std::vector<NftRule> ParseNftRules(std::string_view listing) {
    std::vector<NftRule> rules;
    std::string chain;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        std::string_view line = Trim(listing.substr(start, end - start));
        start = end + 1;
        if (line.starts_with("chain ")) {
            std::string_view rest = line.substr(6);
            chain = std::string(rest.substr(0, rest.find_first_of(" {")));
            continue;
        }
        if (line == "}") {
            chain.clear();
            continue;
        }
        const auto handleAt = line.rfind("# handle ");
        if (chain.empty() || handleAt == std::string_view::npos) continue;
        std::string_view handleText = line.substr(handleAt + 9);
        int handle = 0;
        auto [ptr, ec] = std::from_chars(handleText.data(), handleText.data() + handleText.size(), handle);
        if (ec != std::errc{} || ptr != handleText.data() + handleText.size()) continue;
        NftRule rule{chain, handle, {}};
        std::string_view body = line.substr(0, handleAt);
        if (auto at = body.find("comment \""); at != std::string_view::npos) {
            std::string_view quoted = body.substr(at + 9);
            if (auto close = quoted.find('"'); close != std::string_view::npos)
                rule.comment = quoted.substr(0, close);
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

NftFirewall::NftFirewall(std::vector<std::string> command, std::string table)
    : command_(std::move(command)), table_(std::move(table)) {}

bool NftFirewall::Run(const std::string& script, std::uint32_t& error) {
    std::vector<std::string> argv = command_;
    argv.push_back(script);
    CommandResult result = RunCommand(argv);
    if (result.started && result.exitCode == 0) return true;
    error = ErrorOf(result);
    return false;
}

bool NftFirewall::Open(std::uint32_t& error) {
    // Listing needs the same right as changing, so this tells whether the rules can be managed.
    return Run("list tables", error);
}

std::optional<std::vector<NftRule>> NftFirewall::ListRules(std::uint32_t& error) {
    std::vector<std::string> argv = command_;
    argv.insert(argv.end(), {"-a", "list table inet " + table_});
    CommandResult result = RunCommand(argv);
    if (result.started && result.exitCode == 0) return ParseNftRules(result.output);
    if (result.started && result.output.find("No such file or directory") != std::string::npos) {
        return std::vector<NftRule>{}; // no table: no rules yet
    }
    error = ErrorOf(result);
    return std::nullopt;
}

std::optional<std::vector<std::string>> NftFirewall::RuleNames(std::uint32_t& error) {
    auto rules = ListRules(error);
    if (!rules) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& rule : *rules) {
        if (!rule.comment.empty()) names.push_back(rule.comment);
    }
    return names;
}

bool NftFirewall::AddRule(const FirewallRule& rule, std::uint32_t& error) {
    const char* protocol = rule.protocol == kProtocolUdp   ? "udp"
                           : rule.protocol == kProtocolTcp ? "tcp"
                                                           : nullptr;
    if (!protocol || !IsSafeComment(rule.name) || rule.firstPort == 0 || rule.lastPort < rule.firstPort) {
        error = firewall_error::kInvalidArgument;
        return false;
    }
    // Inbound: clients and the script reach the servers' ports. Outbound TCP: the client
    // server's side of its connections; outbound UDP: the discovery messages to the clients'
    // ports (the replies to the script stay on loopback).
    const bool matchSource = rule.direction == kDirectionOut && rule.protocol == kProtocolTcp;
    const std::string ports = std::to_string(rule.firstPort) + "-" + std::to_string(rule.lastPort);
    const std::string table = "inet " + table_;
    std::string script = "add table " + table + " ; ";
    for (const char* chain : {"input", "output"}) {
        script += "add chain " + table + " " + chain + " { type filter hook " + chain +
                  " priority 0 ; policy accept ; } ; ";
    }
    script += "add rule " + table + " " + ChainOf(rule.direction) + " " + protocol +
              (matchSource ? " sport " : " dport ") + ports + " accept comment \"" + rule.name + "\"";
    return Run(script, error);
}

bool NftFirewall::RemoveRule(const std::string& name, std::uint32_t& error) {
    auto rules = ListRules(error);
    if (!rules) return false;
    std::string script;
    bool othersRemain = false;
    for (const auto& rule : *rules) {
        if (rule.comment != name) {
            othersRemain = true;
            continue;
        }
        if (!script.empty()) script += " ; ";
        script += "delete rule inet " + table_ + " " + rule.chain + " handle " + std::to_string(rule.handle);
    }
    if (script.empty()) return true;
    if (!othersRemain) script += " ; delete table inet " + table_;
    return Run(script, error);
}

} // namespace vantrel::linux_platform
