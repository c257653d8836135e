/*
 * Keeps port-range accept rules in an inet-family table named table_ by running nft scripts
 * through RunCommand, with command_ as the argument prefix. Rules are found again by their quoted
 * comment and handle, parsed from the "nft -a list table" output. AddRule creates the table and
 * both chains if they are absent and appends one rule. RemoveRule deletes every rule carrying a
 * name and drops the table once nothing else remains. FindInputBlocker reads the whole ruleset to
 * find another table whose input-hook chain would drop the traffic regardless of these rules.
 */
#include "platform/linux/NftFirewall.h"
#include "core/base/Text.h"

#include <optional>
#include <sstream>

#include "platform/linux/CommandRunner.h"

#include <charconv>

namespace vantrel::linux_platform {

namespace {

// A command that never started means nft is unavailable. The "Operation not permitted" text in the
// output means the run lacked the right to change rules. Anything else is a plain failure.
std::uint32_t ErrorOf(const CommandResult& result) {
    if (!result.started) return firewall_error::kNotAvailable;
    if (result.output.find("Operation not permitted") != std::string::npos)
        return firewall_error::kAccessDenied;
    return firewall_error::kFailed;
}

// Rule names end up in nft's command language inside a quoted comment; anything that could end
// the quotes or the command is refused rather than escaped.
bool IsSafeComment(std::string_view text) {
    // Up to 128 characters; control characters, DEL, the double quote, the backslash and the
    // semicolon make the whole name invalid.
    if (text.empty() || text.size() > 128) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\' || c == ';') return false;
    }
    return true;
}

const char* ChainOf(int direction) {
    // Any direction other than kDirectionOut maps to the input chain.
    return direction == kDirectionOut ? "output" : "input";
}

} // namespace

// For example, the line `tcp dport 9100-9110 accept comment "A" # handle 4`, read inside "chain
// input {", gives {"input", 4, "A"}. Lines outside a chain, such as a table header that also
// carries a handle, are skipped.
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
        // A handle followed by anything other than digits makes the line be skipped.
        if (ec != std::errc{} || ptr != handleText.data() + handleText.size()) continue;
        NftRule rule{chain, handle, {}};
        std::string_view body = line.substr(0, handleAt);
        if (auto at = body.find("comment \""); at != std::string_view::npos) {
            std::string_view quoted = body.substr(at + 9);
            // A comment whose closing quote is missing leaves the rule's comment empty.
            if (auto close = quoted.find('"'); close != std::string_view::npos)
                rule.comment = quoted.substr(0, close);
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

namespace {

// A rule that drops or rejects whatever reaches it: the verdict with nothing but a counter before it.
bool DropsEverything(std::string_view rule) {
    for (std::string_view verdict : {"drop", "reject"}) {
        // For example, "drop", "reject with icmpx type port-unreachable" and "counter packets 0
        // bytes 0 drop" all match. "tcp dport 22 drop" does not match, and neither does a counter
        // rule that mentions a port, source address, interface or ct state.
        if (rule == verdict || rule.starts_with(std::string(verdict) + " with ")) return true;
        if (rule.starts_with("counter") && rule.ends_with(" " + std::string(verdict)) &&
            rule.find(" dport ") == std::string_view::npos && rule.find(" saddr ") == std::string_view::npos &&
            rule.find(" iif") == std::string_view::npos && rule.find(" ct ") == std::string_view::npos)
            return true;
    }
    return false;
}

struct ChainScan {
    std::string name;
    bool inputHook = false;
    bool dropPolicy = false;
    std::string lastRule;
};

struct TableScan {
    std::string family, name;
    bool ufw = false;
    bool opensTcp = false, opensUdp = false;
    std::optional<ChainScan> blocking;
};

} // namespace

// A table blocks when one of its chains hooks input and either has policy drop or ends with a rule
// that drops everything; only its first such chain is kept. The result is the first blocking table
// in listing order, skipping ownTable and any table that accepts both TCP and UDP on dport
// 9100-9110. When no table qualifies, a default-constructed FirewallBlocker is returned.
FirewallBlocker FindInputBlocker(std::string_view ruleset, std::string_view ownTable) {
    std::vector<TableScan> tables;
    std::optional<ChainScan> chain;
    std::size_t start = 0;
    while (start < ruleset.size()) {
        std::size_t end = ruleset.find('\n', start);
        if (end == std::string_view::npos) end = ruleset.size();
        const std::string_view line = Trim(ruleset.substr(start, end - start));
        start = end + 1;
        // "table inet filter {" gives family "inet" and name "filter", and ends any open chain.
        if (line.starts_with("table ") && line.ends_with("{")) {
            std::istringstream words{std::string(line.substr(6))};
            TableScan table;
            words >> table.family >> table.name;
            tables.push_back(std::move(table));
            chain.reset();
            continue;
        }
        if (tables.empty()) continue;
        TableScan& table = tables.back();
        if (line.starts_with("chain ") && line.ends_with("{")) {
            chain = ChainScan{};
            std::istringstream words{std::string(line.substr(6))};
            words >> chain->name;
            // A single chain named "ufw-..." marks the whole table as ufw's.
            table.ufw = table.ufw || chain->name.starts_with("ufw-");
            continue;
        }
        // Lines outside a chain, such as a table's closing brace, are ignored.
        if (!chain) continue;
        if (line == "}") {
            // Judged at the chain's closing brace, when its last rule is known.
            const bool blocks = chain->inputHook && (chain->dropPolicy || DropsEverything(chain->lastRule));
            if (blocks && !table.blocking) table.blocking = chain;
            chain.reset();
            continue;
        }
        // For example, "type filter hook input priority 0; policy drop;" sets both flags.
        if (line.starts_with("type ") && line.find(" hook input ") != std::string_view::npos) {
            chain->inputHook = true;
            chain->dropPolicy = line.find("policy drop") != std::string_view::npos;
            continue;
        }
        // Only this exact port-range text is recognised as opening the ports.
        if (line.find("dport 9100-9110") != std::string_view::npos && line.ends_with("accept")) {
            table.opensTcp = table.opensTcp || line.find("tcp dport") != std::string_view::npos;
            table.opensUdp = table.opensUdp || line.find("udp dport") != std::string_view::npos;
        }
        // Holds the last non-empty line that is not the type line, so DropsEverything sees the
        // chain's final rule.
        if (!line.empty()) chain->lastRule = std::string(line);
    }
    for (const auto& table : tables) {
        if (table.name == ownTable || !table.blocking || (table.opensTcp && table.opensUdp)) continue;
        FirewallBlocker blocker;
        // ufw takes precedence over the table name, and any other table is reported as plain
        // nftables.
        blocker.kind = table.ufw                      ? FirewallBlocker::Kind::Ufw
                       : table.name == "firewalld"    ? FirewallBlocker::Kind::Firewalld
                                                      : FirewallBlocker::Kind::Nftables;
        blocker.family = table.family;
        blocker.table = table.name;
        blocker.chain = table.blocking->name;
        return blocker;
    }
    return {};
}

FirewallBlocker NftFirewall::OtherBlocker() {
    std::vector<std::string> argv = command_;
    argv.insert(argv.end(), {"list", "ruleset"});
    CommandResult result = RunCommand(argv);
    // A failed listing reports no blocker rather than an error.
    if (!result.started || result.exitCode != 0) return {};
    return FindInputBlocker(result.output, table_);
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
    // The -a flag makes nft print the "# handle" numbers that RemoveRule deletes by.
    argv.insert(argv.end(), {"-a", "list table inet " + table_});
    CommandResult result = RunCommand(argv);
    if (result.started && result.exitCode == 0) return ParseNftRules(result.output);
    if (result.started && result.output.find("No such file or directory") != std::string::npos) {
        // nft reports a missing table with this text, which is taken here as an empty rule list.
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
    // nft's "add" does not fail on a table or chain that already exists, so each call can start
    // with these statements. Both chains keep policy accept, so the table only ever lets traffic
    // through.
    std::string script = "add table " + table + " ; ";
    for (const char* chain : {"input", "output"}) {
        script += "add chain " + table + " " + chain + " { type filter hook " + chain +
                  " priority 0 ; policy accept ; } ; ";
    }
    // For example, inbound UDP 9100-9110 named "A" appends `add rule inet T input udp dport
    // 9100-9110 accept comment "A"`, where T is table_. Outbound TCP matches sport instead.
    script += "add rule " + table + " " + ChainOf(rule.direction) + " " + protocol +
              (matchSource ? " sport " : " dport ") + ports + " accept comment \"" + rule.name + "\"";
    return Run(script, error);
}

bool NftFirewall::RemoveRule(const std::string& name, std::uint32_t& error) {
    auto rules = ListRules(error);
    if (!rules) return false;
    std::string script;
    bool othersRemain = false;
    // Every rule carrying the name is deleted by its handle, all in one nft run.
    for (const auto& rule : *rules) {
        if (rule.comment != name) {
            othersRemain = true;
            continue;
        }
        if (!script.empty()) script += " ; ";
        script += "delete rule inet " + table_ + " " + rule.chain + " handle " + std::to_string(rule.handle);
    }
    // No rule carrying the name means there is nothing to do, and the call succeeds without
    // running nft.
    if (script.empty()) return true;
    // When no other rule is left, the table itself goes in the same run.
    if (!othersRemain) script += " ; delete table inet " + table_;
    return Run(script, error);
}

} // namespace vantrel::linux_platform
