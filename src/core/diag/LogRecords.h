#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/Log.h"

namespace vantrel {


// One line of the program's log as the log view shows it.
struct LogRecord {
    std::uint64_t sequence = 0;  // 1 for the first record ever kept
    std::int64_t unixMillis = 0;
    LogLevel level = LogLevel::Info;
    std::string subsystem;
    std::string text;
};

// "2026-12-13 14:05:18.123 WARN  net: text" (UTC).
std::string FormatLogRecord(const LogRecord& record);

// The most recent log records, shared by the threads that log and the one that shows them.
// Appending never blocks on the reader beyond a short lock; the oldest records are dropped
// past the capacity.
class LogRecordBuffer final : public Log {
public:
    explicit LogRecordBuffer(std::size_t capacity = 5000) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Called (outside the lock, on the appending thread) after each append.
    void SetAppendedCallback(std::function<void()> callback);
    void Append(LogLevel level, std::string subsystem, std::string text, std::int64_t unixMillis);
    // As a sink of the program's log: stamped with the current time.
    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;
    // Records with a sequence above `after`, oldest first.
    std::vector<LogRecord> Since(std::uint64_t after) const;
    // Subsystem names seen so far, sorted.
    std::vector<std::string> Subsystems() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<LogRecord> records_;
    std::vector<std::string> subsystems_;
    std::uint64_t lastSequence_ = 0;
    std::function<void()> appended_;
};

// The records of this process's log, which the log view shows.
LogRecordBuffer& ProgramLogRecords();

} // namespace vantrel
