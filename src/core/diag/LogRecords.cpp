/*
 * Keeps the most recent log records behind one mutex, numbered by a sequence that only rises, plus
 * a sorted list of the subsystem names seen. Write stamps a line with the current time and hands
 * it to Append; a reader asks Since for everything after the last sequence it holds and renders
 * each record with FormatLogRecord.
 */
#include "core/diag/LogRecords.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vantrel {

std::string FormatLogRecord(const LogRecord& record) {
    using namespace std::chrono;
    const sys_time<milliseconds> when{milliseconds(record.unixMillis)};
    // Flooring to whole days keeps the time of day below 24 hours even before 1970: -1 ms becomes
    // 1969-12-31 23:59:59.999.
    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(when - day);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02d:%02d:%02d.%03d ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    std::string line = stamp;
    std::string level(LogLevelName(record.level));
    // Padding or cutting the level name to six characters lines up the subsystem column: "WARN"
    // becomes "WARN  ".
    level.resize(6, ' ');
    line += level;
    line += record.subsystem;
    line += ": ";
    line += record.text;
    return line;
}

void LogRecordBuffer::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    Append(level, std::string(subsystem), std::string(text), std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void LogRecordBuffer::SetAppendedCallback(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    appended_ = std::move(callback);
}

void LogRecordBuffer::Append(LogLevel level, std::string subsystem, std::string text, std::int64_t unixMillis) {
    // The callback is copied under the lock and called after the lock is released, so it may call
    // Since or Subsystems without deadlocking.
    std::function<void()> appended;
    {
        std::lock_guard lock(mutex_);
        auto known = std::lower_bound(subsystems_.begin(), subsystems_.end(), subsystem);
        if (known == subsystems_.end() || *known != subsystem) subsystems_.insert(known, subsystem);
        // Sequence numbers keep rising past dropped records, so a reader's last-seen mark stays
        // valid; Since(0) returns all kept records.
        records_.push_back(LogRecord{++lastSequence_, unixMillis, level, std::move(subsystem), std::move(text)});
        while (records_.size() > capacity_) records_.pop_front();
        appended = appended_;
    }
    if (appended) appended();
}

std::vector<LogRecord> LogRecordBuffer::Since(std::uint64_t after) const {
    std::lock_guard lock(mutex_);
    auto first = std::find_if(records_.begin(), records_.end(), [&](const LogRecord& r) { return r.sequence > after; });
    return {first, records_.end()};
}

LogRecordBuffer& ProgramLogRecords() {
    static LogRecordBuffer records;
    return records;
}

std::vector<std::string> LogRecordBuffer::Subsystems() const {
    std::lock_guard lock(mutex_);
    return subsystems_;
}

} // namespace vantrel
