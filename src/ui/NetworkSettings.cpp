/*
 * Looks for a known network settings program on a search path and launches the first one found,
 * detached from this process.
 */
#include "ui/NetworkSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace vantrel {

std::optional<SettingsProgram> FindNetworkSettings(const QStringList& searchPath) {
    struct Candidate {
        const char* name;
        QStringList arguments;
    };
    const Candidate candidates[] = {
        {"nm-connection-editor", {}},
        {"gnome-control-center", {QStringLiteral("network")}},
        {"systemsettings", {QStringLiteral("kcm_networkmanagement")}},
        {"kcmshell6", {QStringLiteral("kcm_networkmanagement")}},
        {"kcmshell5", {QStringLiteral("kcm_networkmanagement")}},
    };
    // Candidates are tried in table order, so nm-connection-editor wins when several are
    // installed; each one is started with the arguments listed beside it.
    for (const Candidate& c : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(c.name), searchPath);
        if (!path.isEmpty()) return SettingsProgram{path, c.arguments};
    }
    return std::nullopt;
}

bool OpenNetworkSettings() {
    const std::optional<SettingsProgram> settings = FindNetworkSettings();
    return settings && QProcess::startDetached(settings->program, settings->arguments);
}

}  // namespace vantrel
