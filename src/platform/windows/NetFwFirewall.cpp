/*
 * Manages the program's rules in the Windows firewall through the COM policy object. Open joins
 * the multithreaded apartment and fetches the policy and its rule collection, which every other
 * call checks for first. AddRule builds an allow rule for the current profiles, then reads it back
 * by name and compares it field by field, so a rule the firewall accepted but does not hold counts
 * as failure. Close releases both objects and leaves COM only if Open joined it.
 */
#include "platform/windows/NetFwFirewall.h"

#include "platform/windows/WideText.h"

#include "core/net/FirewallRules.h"

#include <windows.h>
#include <oleauto.h>
// mingw's uuid library lacks the firewall's class and interface ids: defined here, once.
#include <initguid.h>
#include <netfw.h>

namespace vantrel::windows_platform {

namespace {

// A BSTR that frees itself.
class Bstr {
public:
    // Converts UTF-8 text to a newly allocated BSTR that the destructor frees. out() lets a COM
    // getter write into text_, which this object then owns.
    explicit Bstr(const std::string& utf8) : text_(::SysAllocString(Widen(utf8).c_str())) {}
    Bstr() = default;
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return text_; }
    BSTR* out() { return &text_; }
    std::string Text() const { return text_ ? Narrow(std::wstring_view(text_, ::SysStringLen(text_))) : std::string(); }

private:
    BSTR text_ = nullptr;
};

template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

std::uint32_t Code(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

}  // namespace

std::string LocalPortsText(const FirewallRule& rule) {
    // Example: ports 9100 to 9110 give "9100-9110", and a single port 9100 gives "9100".
    if (rule.firstPort == rule.lastPort) return std::to_string(rule.firstPort);
    return std::to_string(rule.firstPort) + "-" + std::to_string(rule.lastPort);
}

// Checks the fields in a fixed order and reports only the first mismatch, for example "ports
// \"9100\"" when 9100-9110 was wanted.
std::string StoredRuleDifference(const FirewallRule& wanted, const StoredFirewallRule& stored) {
    if (stored.protocol != wanted.protocol) return "protocol " + std::to_string(stored.protocol);
    if (stored.direction != wanted.direction) return "direction " + std::to_string(stored.direction);
    if (stored.localPorts != LocalPortsText(wanted)) return "ports \"" + stored.localPorts + "\"";
    if (!stored.enabled) return "disabled";
    if (!stored.allows) return "blocks";
    return {};
}

bool NetFwFirewall::Open(std::uint32_t& error) {
    Close();
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE: the thread is in another apartment, which COM calls work in as well.
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        error = Code(hr);
        return false;
    }
    // Only a successful CoInitializeEx, including S_FALSE on a thread that had already joined, is
    // balanced by CoUninitialize; RPC_E_CHANGED_MODE is not balanced.
    comJoined_ = SUCCEEDED(hr);
    hr = ::CoCreateInstance(CLSID_NetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwPolicy2,
                            reinterpret_cast<void**>(&policy_));
    if (SUCCEEDED(hr)) hr = policy_->get_Rules(&rules_);
    if (FAILED(hr)) {
        error = Code(hr);
        Close();
        return false;
    }
    return true;
}

void NetFwFirewall::Close() {
    Release(rules_);
    Release(policy_);
    if (comJoined_) ::CoUninitialize();
    comJoined_ = false;
}

// The program's rules looked up by name: listing all of Windows' rules is slow and needs more
// of the interface (Wine has no enumerator). A name the lookup does not find counts as absent.
std::optional<std::vector<std::string>> NetFwFirewall::RuleNames(std::uint32_t& error) {
    if (!rules_) {
        error = firewall_error::kFailed;
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& wanted : ProgramFirewallRules()) {
        const Bstr key(wanted.name);
        INetFwRule* rule = nullptr;
        if (SUCCEEDED(rules_->Item(key.get(), &rule)) && rule) names.push_back(wanted.name);
        Release(rule);
    }
    return names;
}

bool NetFwFirewall::AddRule(const FirewallRule& rule, std::uint32_t& error) {
    if (!rules_) {
        error = firewall_error::kFailed;
        return false;
    }
    INetFwRule* made = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_NetFwRule, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwRule,
                                    reinterpret_cast<void**>(&made));
    // Starts as all profiles and is replaced by the profiles active now. The chain of SUCCEEDED
    // checks stops at the first failing step, and that step's hr is the code reported.
    long profiles = NET_FW_PROFILE2_ALL;
    if (SUCCEEDED(hr)) hr = policy_->get_CurrentProfileTypes(&profiles);
    const Bstr name(rule.name);
    const Bstr ports(LocalPortsText(rule));
    if (SUCCEEDED(hr)) hr = made->put_Name(name.get());
    if (SUCCEEDED(hr)) hr = made->put_Protocol(rule.protocol);
    if (SUCCEEDED(hr)) hr = made->put_LocalPorts(ports.get());
    if (SUCCEEDED(hr))
        hr = made->put_Direction(rule.direction == kDirectionOut ? NET_FW_RULE_DIR_OUT : NET_FW_RULE_DIR_IN);
    if (SUCCEEDED(hr)) hr = made->put_Profiles(profiles);
    if (SUCCEEDED(hr)) hr = made->put_Action(NET_FW_ACTION_ALLOW);
    if (SUCCEEDED(hr)) hr = made->put_Enabled(VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = rules_->Add(made);
    Release(made);
    if (FAILED(hr)) {
        error = Code(hr);
        return false;
    }
    // Taken is not yet held: only the rule read back shows it is in place.
    const auto stored = ReadBack(rule.name, error);
    if (!stored) return false;
    // A rule that was added but differs on read back is reported as kNotStored, the same code as a
    // rule that is missing.
    if (!StoredRuleDifference(rule, *stored).empty()) {
        error = kNotStored;
        return false;
    }
    return true;
}

std::optional<StoredFirewallRule> NetFwFirewall::ReadBack(const std::string& name, std::uint32_t& error) {
    if (!rules_) {
        error = firewall_error::kFailed;
        return std::nullopt;
    }
    const Bstr key(name);
    INetFwRule* rule = nullptr;
    HRESULT hr = rules_->Item(key.get(), &rule);
    if (FAILED(hr) || !rule) {
        // An Item call that succeeds but yields no rule is reported as kNotStored rather than with
        // its success code.
        error = FAILED(hr) ? Code(hr) : kNotStored;
        return std::nullopt;
    }
    StoredFirewallRule stored;
    long protocol = 0;
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_IN;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    Bstr ports;
    hr = rule->get_Protocol(&protocol);
    if (SUCCEEDED(hr)) hr = rule->get_Direction(&direction);
    if (SUCCEEDED(hr)) hr = rule->get_LocalPorts(ports.out());
    if (SUCCEEDED(hr)) hr = rule->get_Enabled(&enabled);
    if (SUCCEEDED(hr)) hr = rule->get_Action(&action);
    // The rule is released before the error check, so every path gives it up.
    Release(rule);
    if (FAILED(hr)) {
        error = Code(hr);
        return std::nullopt;
    }
    stored.protocol = static_cast<int>(protocol);
    stored.direction = direction == NET_FW_RULE_DIR_OUT ? kDirectionOut : kDirectionIn;
    stored.localPorts = ports.Text();
    stored.enabled = enabled != VARIANT_FALSE;
    stored.allows = action == NET_FW_ACTION_ALLOW;
    return stored;
}

bool NetFwFirewall::RemoveRule(const std::string& name, std::uint32_t& error) {
    if (!rules_) {
        error = firewall_error::kFailed;
        return false;
    }
    const Bstr key(name);
    // Remove takes out one rule of the name at a time; the loop ends when none is left.
    for (int guard = 0; guard < 64; ++guard) {
        INetFwRule* rule = nullptr;
        // A name that is not found ends in success, whether at the start or after removing the
        // last copy, so removing an absent rule succeeds.
        if (FAILED(rules_->Item(key.get(), &rule)) || !rule) return true;
        Release(rule);
        const HRESULT hr = rules_->Remove(key.get());
        if (FAILED(hr)) {
            error = Code(hr);
            return false;
        }
    }
    error = firewall_error::kFailed;
    return false;
}

}  // namespace vantrel::windows_platform
