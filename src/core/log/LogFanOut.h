#pragma once
#include <mutex>
#include <vector>

#include "core/log/Log.h"

namespace vantrel {

// One log that hands every line to several sinks (the file, standard error, the recent lines the
// diagnostics window shows). Sinks are added before the program starts logging and outlive it.
class LogFanOut final : public Log {
public:
    void Add(Log& sink);
    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;

private:
    std::mutex mutex_;
    std::vector<Log*> sinks_;
};

}  // namespace vantrel
