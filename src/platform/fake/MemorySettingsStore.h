/*
 * Declares a settings store that keeps its values in memory only for the life of the object. One
 * mutex guards the map, so any thread may call it.
 */
#pragma once
#include <map>
#include <mutex>

#include "core/platform/SettingsStore.h"

namespace vantrel {

// Settings kept in memory, for tests and for runs that must not touch the user's profile.
class MemorySettingsStore : public SettingsStore {
public:
    using SettingsStore::ReadInt;
    using SettingsStore::ReadString;

    // The using declarations above keep the base class's other ReadInt and ReadString overloads
    // visible, which these overrides would otherwise hide.
    std::optional<int64_t> ReadInt(const std::string& section, const std::string& name) const override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) const override;
    void WriteInt(const std::string& section, const std::string& name, int64_t value) override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    void Remove(const std::string& section, const std::string& name) override;
    std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const override;

private:
    mutable std::mutex mutex_;
    // Section name to value name to text; integers are kept as decimal text.
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace vantrel
