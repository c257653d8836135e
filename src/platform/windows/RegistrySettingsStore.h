#pragma once
#include "core/platform/SettingsStore.h"

#include <mutex>
#include <string>

namespace vantrel::windows_platform {

// The program's profile in the per-user registry: a key per section below
// HKEY_CURRENT_USER\<root>; numbers as REG_QWORD (REG_DWORD and numeric REG_SZ are read too),
// texts as REG_SZ (UTF-16, so any letter survives).
class RegistrySettingsStore : public SettingsStore {
public:
    explicit RegistrySettingsStore(std::wstring root = L"Software\\Morvane\\Vantrel");

    std::optional<int64_t> ReadInt(const std::string& section, const std::string& name) const override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) const override;
    void WriteInt(const std::string& section, const std::string& name, int64_t value) override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    void Remove(const std::string& section, const std::string& name) override;
    std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const override;

    using SettingsStore::ReadInt;
    using SettingsStore::ReadString;

private:
    std::wstring SectionKey(const std::string& section) const;

    const std::wstring root_;
    mutable std::mutex mutex_;
};

} // namespace vantrel::windows_platform
