#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/log/Log.h"

namespace vantrel::windows_platform {

// The log file, as on Linux: one line per entry ("<UTC time> <LEVEL> <subsystem>: <text>",
// CRLF so that Notepad shows lines), appended; past the limit it becomes "<path>.1" and a new file
// starts. Other programs may read it while it is written. A file that cannot be opened drops lines.
class WindowsFileLog final : public Log {
public:
    static constexpr std::uint64_t kDefaultLimit = 4u << 20;

    explicit WindowsFileLog(std::filesystem::path path, std::uint64_t limitBytes = kDefaultLimit);
    ~WindowsFileLog() override;
    WindowsFileLog(const WindowsFileLog&) = delete;
    WindowsFileLog& operator=(const WindowsFileLog&) = delete;

    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override;
    const std::filesystem::path& Path() const { return path_; }

    // %LOCALAPPDATA%\Morvane\Vantrel\vantrel.log (the uninstaller removes this folder's logs).
    static std::filesystem::path DefaultPath();

private:
    bool OpenLocked();

    std::mutex mutex_;
    std::filesystem::path path_;
    std::uint64_t limit_;
    std::uint64_t size_ = 0;
    void* file_ = nullptr;  // HANDLE; null while closed
};

} // namespace vantrel::windows_platform
