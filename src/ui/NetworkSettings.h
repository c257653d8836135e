#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace vantrel {

// The desktop's network connection settings, as a program and its arguments.
struct SettingsProgram {
    QString program;  // full path
    QStringList arguments;
};

// The first one present on the search path (empty: the process's PATH): NetworkManager's
// connection editor, GNOME's settings, KDE's settings module.
std::optional<SettingsProgram> FindNetworkSettings(const QStringList& searchPath = {});
// Starts it without a shell; false when none is installed or it could not start.
bool OpenNetworkSettings();

}  // namespace vantrel
