/*
 * Stores integers and strings in QSettings under the key "section/name", so each section is a
 * settings group, and one mutex serializes every call. Each write or remove is followed by sync,
 * so the change is flushed before the call returns. Reads report a missing key as nullopt.
 */
#include "platform/qt/QtSettingsStore.h"

namespace vantrel {

QtSettingsStore::QtSettingsStore() : settings_(QSettings::NativeFormat, QSettings::UserScope, "Morvane", "Vantrel") {}

QtSettingsStore::QtSettingsStore(const QString& fileName) : settings_(fileName, QSettings::NativeFormat) {}

// Example: section "net" and name "port" give the key "net/port".
QString QtSettingsStore::Key(const std::string& section, const std::string& name) {
    return QString::fromStdString(section) + "/" + QString::fromStdString(name);
}

std::optional<int64_t> QtSettingsStore::ReadInt(const std::string& section, const std::string& name) const {
    std::lock_guard lock(mutex_);
    QVariant v = settings_.value(Key(section, name));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    qlonglong n = v.toLongLong(&ok);
    // A stored value that does not convert to a 64-bit integer, such as the text "abc", reads as
    // absent rather than as zero.
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(n);
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& section, const std::string& name) const {
    std::lock_guard lock(mutex_);
    QVariant v = settings_.value(Key(section, name));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QtSettingsStore::WriteInt(const std::string& section, const std::string& name, int64_t value) {
    std::lock_guard lock(mutex_);
    settings_.setValue(Key(section, name), static_cast<qlonglong>(value));
    settings_.sync();
}

void QtSettingsStore::WriteString(const std::string& section, const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    settings_.setValue(Key(section, name), QString::fromStdString(value));
    settings_.sync();
}

void QtSettingsStore::Remove(const std::string& section, const std::string& name) {
    std::lock_guard lock(mutex_);
    settings_.remove(Key(section, name));
    settings_.sync();
}

std::vector<std::pair<std::string, std::string>> QtSettingsStore::Values(const std::string& section) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    // beginGroup makes childKeys and value relative to the section, and endGroup restores the root
    // so later Key lookups stay absolute. Holding the mutex keeps other calls from running while
    // the group is open.
    settings_.beginGroup(QString::fromStdString(section));
    for (const QString& key : settings_.childKeys())
        out.emplace_back(key.toStdString(), settings_.value(key).toString().toStdString());
    settings_.endGroup();
    return out;
}

}  // namespace vantrel
