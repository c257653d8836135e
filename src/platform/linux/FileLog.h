#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "core/log/Log.h"

namespace vantrel::linux_platform {

// The log file: one line per entry ("<UTC time> <LEVEL> <subsystem>: <text>"), appended; when
// the file would grow past the limit it becomes "<path>.1" (replacing the older one) and a
// new file starts, so the log never takes more than twice the limit. A file that cannot be
// opened is not an error: lines are then dropped.
class FileLog final : public Log {
public:
    static constexpr std::uint64_t kDefaultLimit = 4u << 20;

    explicit FileLog(std::string path, std::uint64_t limitBytes = kDefaultLimit);
    ~FileLog() override;
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;
    const std::string& Path() const { return path_; }

    // $XDG_STATE_HOME/Morvane/vantrel.log, or ~/.local/state/... when XDG_STATE_HOME is unset.
    static std::string DefaultPath();

private:
    bool OpenLocked();
    void RotateLocked();

    std::mutex mutex_;
    std::string path_;
    std::uint64_t limit_;
    std::uint64_t size_ = 0;
    int fd_ = -1;
};

// Lines on standard error, as the headless program shows them.
class StderrLog final : public Log {
public:
    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;

private:
    std::mutex mutex_;
};

// "<UTC time> <LEVEL> <subsystem>: <text>\n", line breaks inside the text become spaces.
std::string FormatLogLine(std::int64_t unixMs, LogLevel level, std::string_view subsystem, std::string_view text);

}  // namespace vantrel::linux_platform
