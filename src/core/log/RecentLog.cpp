/*
 * Keeps a bounded, numbered tail of the log so a viewer can fetch only the lines it has not shown
 * yet.
 */
#include "core/log/RecentLog.h"

namespace vantrel {

void RecentLog::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back(Line{next_++, level, std::string(subsystem), std::string(text)});
    if (lines_.size() > capacity_) lines_.pop_front();
}

std::vector<RecentLog::Line> RecentLog::Since(std::uint64_t after) const {
    std::lock_guard lock(mutex_);
    std::vector<Line> out;
    for (const Line& line : lines_)
        if (line.sequence > after) out.push_back(line);
    return out;
}

}  // namespace vantrel
