/*
 * Keeps settings as values under HKEY_CURRENT_USER, one registry key per section below the root.
 * Each call opens its own RegistryKey under the mutex and lets it close at return; reads take a
 * missing key or value as nullopt, writes create the section key, and write failures are not
 * reported.
 */
#include "platform/windows/RegistrySettingsStore.h"

#include "platform/windows/RegistryKey.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <charconv>

namespace vantrel::windows_platform {

namespace {
// The whole text must be a number: "42" gives 42, while "42x", " 42" or "+42" give nothing.
std::optional<int64_t> ParseInt(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
} // namespace

RegistrySettingsStore::RegistrySettingsStore(std::wstring root) : root_(std::move(root)) {}

// An empty section is the root key itself; "Window" becomes root\Window.
std::wstring RegistrySettingsStore::SectionKey(const std::string& section) const {
    return section.empty() ? root_ : root_ + L"\\" + Widen(section);
}

std::optional<int64_t> RegistrySettingsStore::ReadInt(const std::string& section, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const RegistryKey key = RegistryKey::Open(HKEY_CURRENT_USER, SectionKey(section));
    const auto value = key.Read(Widen(name));
    if (!value) return std::nullopt;
    // Negatives survive the unsigned store: WriteInt keeps -1 as 0xFFFFFFFFFFFFFFFF and this cast
    // gives -1 back. A text value counts only when ParseInt takes all of it.
    if (value->number) return static_cast<int64_t>(*value->number);
    return ParseInt(Narrow(value->text));
}

std::optional<std::string> RegistrySettingsStore::ReadString(const std::string& section, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const RegistryKey key = RegistryKey::Open(HKEY_CURRENT_USER, SectionKey(section));
    const auto value = key.Read(Widen(name));
    if (!value) return std::nullopt;
    if (value->number) return std::to_string(static_cast<int64_t>(*value->number));
    return Narrow(value->text);
}

void RegistrySettingsStore::WriteInt(const std::string& section, const std::string& name, int64_t value) {
    std::lock_guard lock(mutex_);
    RegistryKey::Create(HKEY_CURRENT_USER, SectionKey(section)).WriteNumber(Widen(name), static_cast<std::uint64_t>(value));
}

void RegistrySettingsStore::WriteString(const std::string& section, const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    RegistryKey::Create(HKEY_CURRENT_USER, SectionKey(section)).WriteText(Widen(name), Widen(value));
}

void RegistrySettingsStore::Remove(const std::string& section, const std::string& name) {
    std::lock_guard lock(mutex_);
    // Opened with KEY_SET_VALUE, which deleting a value needs; a missing section stays missing.
    RegistryKey::Open(HKEY_CURRENT_USER, SectionKey(section), KEY_READ | KEY_SET_VALUE).Delete(Widen(name));
}

std::vector<std::pair<std::string, std::string>> RegistrySettingsStore::Values(const std::string& section) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    const RegistryKey key = RegistryKey::Open(HKEY_CURRENT_USER, SectionKey(section));
    for (const auto& name : key.ValueNames()) {
        const auto value = key.Read(name);
        if (!value) continue;
        out.emplace_back(Narrow(name), value->number ? std::to_string(static_cast<int64_t>(*value->number))
                                                     : Narrow(value->text));
    }
    // Sorted by name, so the order does not depend on enumeration.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace vantrel::windows_platform
