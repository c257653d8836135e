#include "platform/linux/UpdaterHandOff.h"

#include <filesystem>

#include "platform/linux/ProgramReplacement.h"

namespace vantrel::linux_platform {

bool HandOffToUpdater(const std::string& updaterSource, const std::string& updaterPath, int processId,
                      const std::string& downloadedFile, const std::string& programPath, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(updaterPath, ec);
    // Copy under a temporary name, then rename: the updater path never holds half a program.
    std::string temp = updaterPath + ".part";
    fs::remove(temp, ec);
    if (!fs::copy_file(updaterSource, temp, fs::copy_options::overwrite_existing, ec)) {
        error = "cannot write the updater " + updaterPath + ": " + ec.message();
        return false;
    }
    fs::permissions(temp, fs::perms::owner_all, ec);
    fs::rename(temp, updaterPath, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot write the updater " + updaterPath;
        return false;
    }
    return StartDetached(updaterPath, {std::to_string(processId), downloadedFile, programPath}, error);
}

}  // namespace vantrel::linux_platform
