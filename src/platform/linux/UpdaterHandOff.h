#pragma once
#include <string>

namespace vantrel::linux_platform {

// The last step of a program that accepted an update: the updater program that ships beside it
// is copied to updaterPath (a hidden file in the program's folder, deleted by the next start)
// and started with its own path, this process's id, the downloaded file and the program path.
bool HandOffToUpdater(const std::string& updaterSource, const std::string& updaterPath, int processId,
                      const std::string& downloadedFile, const std::string& programPath, std::string& error);

}  // namespace vantrel::linux_platform
