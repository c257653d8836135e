#pragma once
#include <filesystem>
#include <string>

class QWidget;

namespace vantrel {

class SettingsStore;

// Where the program and its updater live, for the update check and the hand-off.
struct ProgramPaths {
    std::string program;  // the running executable
    std::string folder;   // its folder, with the trailing '/'
    std::string updater;  // the hidden copy of the updater the hand-off writes (removed at the next start)
    std::string UpdaterSource() const { return folder + "vantrel-updater"; }
};

// "--check-update [--yes]": prints the status lines and returns the exit status.
int RunUpdateCommand(SettingsStore& settings, const ProgramPaths& paths, bool yes);

// Shows the update dialog; true when the user accepted a verified download, whose path is then
// in downloadedPath.
bool RunUpdateDialog(SettingsStore& settings, const ProgramPaths& paths, QWidget* parent,
                     std::filesystem::path& downloadedPath);

// The exit step after an accepted update: starts the updater; false (and a log line) when it could not.
bool HandOffUpdate(const ProgramPaths& paths, const std::filesystem::path& downloadedPath);

}  // namespace vantrel
