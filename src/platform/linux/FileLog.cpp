/*
 * Writes formatted log lines either to standard error or to a file that is renamed to "<path>.1"
 * once the next line would push it past a byte limit. FormatLogLine builds each line outside the
 * lock. Under the mutex, Write then opens the file lazily, rotates it if needed and appends the
 * line, keeping size_ equal to the file's length.
 */
#include "platform/linux/FileLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace vantrel::linux_platform {

namespace {
std::int64_t NowUnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Loops because write may take only part of the string. An EINTR retries, and any other error
// silently drops the rest of the line.
void WriteAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}
}  // namespace

std::string FormatLogLine(std::int64_t unixMs, LogLevel level, std::string_view subsystem, std::string_view text) {
    // For example, unixMs 61234 gives 61 seconds and a millisecond field of 234, printed as
    // 00:01:01.234Z.
    std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMs % 1000));
    std::string line = stamp;
    line += ' ';
    line += LogLevelName(level);
    line += ' ';
    line += subsystem;
    line += ": ";
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    return line;
}

// A limit of zero means the default, 4 MiB.
FileLog::FileLog(std::string path, std::uint64_t limitBytes)
    : path_(std::move(path)), limit_(limitBytes == 0 ? kDefaultLimit : limitBytes) {}

FileLog::~FileLog() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FileLog::DefaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string root;
    // Only an absolute XDG_STATE_HOME is used. A relative or empty one falls back to HOME, and an
    // unset or empty HOME falls back to /tmp.
    if (state && *state == '/') {
        root = state;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
    return root + "/Morvane/vantrel.log";
}

bool FileLog::OpenLocked() {
    if (fd_ >= 0) return true;
    std::error_code ec;
    // Errors here are ignored; a directory that cannot be made shows up as the open failing.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    struct stat st{};
    // The count starts from the existing file's size, so lines from earlier runs count toward the
    // limit.
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

void FileLog::RotateLocked() {
    ::close(fd_);
    fd_ = -1;
    std::string old = path_ + ".1";
    ::rename(path_.c_str(), old.c_str());
    size_ = 0;
}

void FileLog::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    std::string line = FormatLogLine(NowUnixMs(), level, subsystem, text);
    std::lock_guard lock(mutex_);
    if (!OpenLocked()) return;
    // The size_ > 0 test keeps a single line longer than the limit from rotating an empty file;
    // such a line is written whole. With a limit of 100, size 90 and a 20-byte line, the file
    // rotates first.
    if (size_ > 0 && size_ + line.size() > limit_) {
        RotateLocked();
        // The reopen creates a fresh file and reads its size afresh.
        if (!OpenLocked()) return;
    }
    WriteAll(fd_, line);
    size_ += line.size();
}

void StderrLog::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    std::string line = FormatLogLine(NowUnixMs(), level, subsystem, text);
    // The mutex keeps the pieces of two threads' lines from interleaving.
    std::lock_guard lock(mutex_);
    WriteAll(STDERR_FILENO, line);
}

}  // namespace vantrel::linux_platform
