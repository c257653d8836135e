#include "platform/linux/UpdaterHandOff.h"

#include <filesystem>

#include "core/files/FileReplace.h"
#include "platform/linux/ProgramReplacement.h"

namespace vantrel::linux_platform {

bool HandOffToUpdater(const std::string& updaterSource, const std::string& updaterPath, int processId,
                      const std::string& downloadedFile, const std::string& programPath, std::string& error) {
    namespace fs = std::filesystem;
    // Written whole or not at all, as every file the program writes: the updater path never
    // holds half a program.
    if (!CopyFileAtomically(updaterSource, updaterPath)) {
        error = "cannot write the updater " + updaterPath;
        return false;
    }
    std::error_code ec;
    fs::permissions(updaterPath, fs::perms::owner_all, ec);
    if (ec) {
        error = "cannot make the updater " + updaterPath + " executable: " + ec.message();
        return false;
    }
    return StartDetached(updaterPath, {std::to_string(processId), downloadedFile, programPath}, error);
}

}  // namespace vantrel::linux_platform
