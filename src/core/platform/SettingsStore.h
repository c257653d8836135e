#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// The program's persistent settings: named values grouped in sections, as the program's
// profile keeps them. Implementations must be safe to call from any thread.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<int64_t> ReadInt(const std::string& section, const std::string& name) const = 0;
    virtual std::optional<std::string> ReadString(const std::string& section, const std::string& name) const = 0;
    virtual void WriteInt(const std::string& section, const std::string& name, int64_t value) = 0;
    virtual void WriteString(const std::string& section, const std::string& name, const std::string& value) = 0;
    virtual void Remove(const std::string& section, const std::string& name) = 0;
    // Every value of a section as (name, text), in name order.
    virtual std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const = 0;

    int64_t ReadInt(const std::string& section, const std::string& name, int64_t fallback) const {
        return ReadInt(section, name).value_or(fallback);
    }
    std::string ReadString(const std::string& section, const std::string& name, const std::string& fallback) const {
        return ReadString(section, name).value_or(fallback);
    }
};

}  // namespace vantrel
