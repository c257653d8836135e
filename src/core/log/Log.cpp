/*
 * Gives the printed names of log levels and one shared log that discards every line.
 */
#include "core/log/Log.h"

namespace vantrel {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
    }
    // Reached only for a value outside the four enumerators, such as a cast integer.
    return "?";
}

Log& NullLog() {
    struct Null final : Log {
        void Write(LogLevel, std::string_view, std::string_view) override {}
    };
    // A function-local static is built once, even when several threads make the first call, and
    // lives until exit. Loggers can therefore keep a pointer to it.
    static Null log;
    return log;
}

}  // namespace vantrel
