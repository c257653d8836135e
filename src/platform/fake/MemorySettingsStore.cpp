/*
 * Stores every value as text in a map from section to name to value. Integer reads parse that text
 * and integer writes format it, so integer and string settings share one set of names.
 */
#include "platform/fake/MemorySettingsStore.h"

#include <charconv>

namespace vantrel {

std::optional<int64_t> MemorySettingsStore::ReadInt(const std::string& section, const std::string& name) const {
    auto text = ReadString(section, name);
    if (!text) return std::nullopt;
    int64_t value = 0;
    // The whole text must be a base-10 integer: "42" and "-7" parse, while "42x", " 42", "+1" or a
    // value outside int64_t give nullopt.
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || ptr != text->data() + text->size()) return std::nullopt;
    return value;
}

std::optional<std::string> MemorySettingsStore::ReadString(const std::string& section,
                                                           const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto s = sections_.find(section);
    if (s == sections_.end()) return std::nullopt;
    auto v = s->second.find(name);
    if (v == s->second.end()) return std::nullopt;
    return v->second;
}

void MemorySettingsStore::WriteInt(const std::string& section, const std::string& name, int64_t value) {
    WriteString(section, name, std::to_string(value));
}

void MemorySettingsStore::WriteString(const std::string& section, const std::string& name,
                                      const std::string& value) {
    std::lock_guard lock(mutex_);
    // operator[] creates the section on its first write, and a later write to the same name
    // replaces the value.
    sections_[section][name] = value;
}

void MemorySettingsStore::Remove(const std::string& section, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto s = sections_.find(section);
    // Removing a missing name does nothing, and the section stays even when it becomes empty.
    if (s != sections_.end()) s->second.erase(name);
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::Values(const std::string& section) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    auto s = sections_.find(section);
    if (s != sections_.end())
        for (const auto& kv : s->second) out.emplace_back(kv.first, kv.second);
    return out;
}

}  // namespace vantrel
