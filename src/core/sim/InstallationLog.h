#pragma once
#include <functional>
#include <string>

namespace vantrel {

// Where installation and simulator-file work reports what it skipped or changed. Failures on
// the simulator's files are never shown to the user; they go only here. May be empty.
using InstallationLog = std::function<void(const std::string&)>;

inline void LogLine(const InstallationLog& log, const std::string& line) {
    if (log) log(line);
}

} // namespace vantrel
