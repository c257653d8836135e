#pragma once
#include <string>

#include "core/log/Log.h"

namespace vantrel {

// Where installation and simulator-file work reports what it skipped or changed. Failures on
// the simulator's files are never shown to the user; they go only to the log.
using InstallationLog = Logger;

inline void LogLine(const InstallationLog& log, const std::string& line) { log.Info(line); }

} // namespace vantrel
