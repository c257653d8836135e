/*
 * Hands each written line to every registered sink in the order they were added.
 */
#include "core/log/LogFanOut.h"

namespace vantrel {

void LogFanOut::Add(Log& sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(&sink);
}

void LogFanOut::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    std::vector<Log*> sinks;
    {
        std::lock_guard lock(mutex_);
        // The list is copied under the lock and written outside it, so a slow sink never holds the
        // lock and a sink may call Add without deadlocking.
        sinks = sinks_;
    }
    for (Log* sink : sinks) sink->Write(level, subsystem, text);
}

}  // namespace vantrel
