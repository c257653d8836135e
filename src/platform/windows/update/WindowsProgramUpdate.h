#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/contract/StringTable.h"

namespace vantrel {
class SettingsStore;
}

namespace vantrel::windows_platform {

// "--check-update [--yes]": the check as status lines on standard output; with --yes the
// verified download is handed to the updater and the program ends. Exit status as on Linux
// (0 current or handed off, 3 newer available, 1 failed).
int RunUpdateCommand(SettingsStore& settings, bool yes);

// The updater copy's work ("--install-update <pid> <downloaded file> <program>", read from the
// wide command line): waits for the program to end, checks the file again against the
// information kept beside it and the settings' key, replaces the program, removes the download
// and starts the program again with "skip" (new or unchanged). Lines go to the program's log.
int RunInstallUpdate(const std::vector<std::wstring>& args);

// Removes the updater copy a previous update left, half a second after start (it may still be
// ending); the thread is joined before the program ends.
std::thread RemoveLeftoverUpdater(const std::filesystem::path& program);

// The check at start of the program with its icon: on a thread of its own, a newer release is
// offered in a message box; when the pilot accepts and the download verifies, accepted runs (on
// that thread) with the file. Nothing happens after this object is gone.
class StartupUpdateCheck {
public:
    using Accepted = std::function<void(const std::filesystem::path& downloaded)>;
    using Report = std::function<void(const std::string& line)>;
    StartupUpdateCheck(const SettingsStore& settings, Language language, Report log, Accepted accepted);
    ~StartupUpdateCheck();
    StartupUpdateCheck(const StartupUpdateCheck&) = delete;
    StartupUpdateCheck& operator=(const StartupUpdateCheck&) = delete;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace vantrel::windows_platform
