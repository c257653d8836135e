#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "core/contract/StringTable.h"
#include "core/update/UpdateSession.h"

namespace vantrel {

// The update check without a window ("--check-update [--yes]"): the dialog's status texts as
// lines, and an exit status for scripts.
struct UpdateCommand {
    static constexpr int kCurrentOrHandedOff = 0;
    static constexpr int kFailed = 1;
    static constexpr int kNewerAvailable = 3;

    explicit UpdateCommand(UpdateSession& s) : session(s) {}

    UpdateSession& session;
    Language language = Language::English;
    bool yes = false;               // download, verify and hand off
    bool canReplaceProgram = true;  // false when a package manager owns the program file
    std::function<void(const std::string& line)> print;
    std::function<void(const std::string& line)> log;  // reasons behind a failure
    // Starts the updater for the verified file; false when it could not.
    std::function<bool(const std::filesystem::path& downloadedPath)> handOff;

    int Run();
};

}  // namespace vantrel
