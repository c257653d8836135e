#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/log/Log.h"

namespace vantrel {

// The last lines of the log, kept in memory for the diagnostics window. Each line gets a
// sequence number, so a viewer asks only for what it has not shown yet.
class RecentLog final : public Log {
public:
    struct Line {
        std::uint64_t sequence = 0;
        LogLevel level = LogLevel::Info;
        std::string subsystem;
        std::string text;
    };

    explicit RecentLog(std::size_t capacity = 2000) : capacity_(capacity == 0 ? 1 : capacity) {}

    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;
    // Lines with a sequence number above `after`, oldest first.
    std::vector<Line> Since(std::uint64_t after) const;

private:
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::uint64_t next_ = 1;
    std::deque<Line> lines_;
};

}  // namespace vantrel
