/*
 * Wraps one HKEY with move-only ownership: the factories return an unopened key on failure, and
 * readers and writers then return nothing or false without calling the registry. Read turns the
 * supported value types into Value, numbers widened to 64 bits and strings trimmed and expanded;
 * the writers store numbers only as REG_QWORD and texts only as REG_SZ.
 */
#include "platform/windows/RegistryKey.h"

#include <cstring>
#include <utility>

namespace vantrel::windows_platform {

RegistryKey::~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

// Closes its own handle before taking the other's; self-assignment keeps the key open.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        if (key_ != nullptr) ::RegCloseKey(key_);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

// Read-only unless access asks for more; any failure gives an unopened key.
RegistryKey RegistryKey::Open(HKEY parent, const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(parent, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return {};
    return RegistryKey(key);
}

// Creates the key when missing and opens it for reading and writing.
RegistryKey RegistryKey::Create(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return {};
    return RegistryKey(key);
}

std::optional<RegistryKey::Value> RegistryKey::Read(const std::wstring& name) const {
    if (key_ == nullptr) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // Asked twice, first for the size and then for the data. The extra zeroed wchar_t keeps a
    // string without its own terminator terminated; if the value grew between the calls, the
    // second fails and nothing is returned.
    if (::RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    if (::RegQueryValueExW(key_, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    Value value;
    if (type == REG_DWORD && size >= sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value.number = number;
    } else if (type == REG_QWORD && size >= sizeof(std::uint64_t)) {
        std::uint64_t number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value.number = number;
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // size counts bytes, so a 10-byte REG_SZ gives 5 units; trailing zeros are removed.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        if (type == REG_EXPAND_SZ) {
            // The first call returns the count with the terminating zero, hence needed - 1; if the
            // second call gives another count, the unexpanded text is kept.
            const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
            std::wstring expanded(needed, L'\0');
            if (needed > 0 && ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) == needed) {
                expanded.resize(needed - 1);
                text = expanded;
            }
        }
        value.text = std::move(text);
    } else {
        // Other types, such as REG_BINARY or REG_MULTI_SZ, and numbers shorter than their type
        // read as absent.
        return std::nullopt;
    }
    return value;
}

std::optional<std::wstring> RegistryKey::ReadText(const std::wstring& name) const {
    auto value = Read(name);
    if (!value || value->number) return std::nullopt;
    return value->text;
}

bool RegistryKey::WriteNumber(const std::wstring& name, std::uint64_t value) {
    return key_ != nullptr && ::RegSetValueExW(key_, name.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value),
                                               sizeof value) == ERROR_SUCCESS;
}

// The byte count includes the terminating zero.
bool RegistryKey::WriteText(const std::wstring& name, const std::wstring& value) {
    return key_ != nullptr &&
           ::RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryKey::Delete(const std::wstring& name) {
    return key_ != nullptr && ::RegDeleteValueW(key_, name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::wstring> RegistryKey::ValueNames() const {
    std::vector<std::wstring> names;
    if (key_ == nullptr) return names;
    // Indexes from 0 until the call stops succeeding, which ends the list; 16384 units hold the
    // longest value name the registry allows plus its zero.
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD length = sizeof name / sizeof name[0];
        if (::RegEnumValueW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<std::wstring> RegistryKey::SubkeyNames() const {
    std::vector<std::wstring> names;
    if (key_ == nullptr) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = sizeof name / sizeof name[0];
        if (::RegEnumKeyExW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

} // namespace vantrel::windows_platform
