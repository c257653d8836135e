#pragma once
#include <QSettings>
#include <mutex>

#include "core/platform/SettingsStore.h"

namespace vantrel {

// Settings in QSettings' native format under organisation "Morvane", application "Vantrel"
// ($XDG_CONFIG_HOME/Morvane/Vantrel.conf on Linux). Sections are groups.
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    // A store on an explicit file (tests).
    explicit QtSettingsStore(const QString& fileName);

    using SettingsStore::ReadInt;
    using SettingsStore::ReadString;
    std::optional<int64_t> ReadInt(const std::string& section, const std::string& name) const override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) const override;
    void WriteInt(const std::string& section, const std::string& name, int64_t value) override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    void Remove(const std::string& section, const std::string& name) override;
    std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const override;

private:
    static QString Key(const std::string& section, const std::string& name);
    mutable std::mutex mutex_;
    mutable QSettings settings_;
};

}  // namespace vantrel
