/*
 * Appends formatted log lines to one file, which is opened lazily and kept open, with a running
 * byte count deciding when to rotate. Write formats each line outside the lock. Under mutex_ it
 * then opens the file if needed, rotates when the line would pass the limit, and appends.
 */
#include "platform/windows/WindowsFileLog.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

namespace vantrel::windows_platform {

namespace {
std::string FormatLine(LogLevel level, std::string_view subsystem, std::string_view text) {
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    char stamp[40];
    // GetSystemTime gives UTC, hence the Z. The stamp is ISO 8601 with milliseconds and ends with
    // a space before the level.
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ ", unsigned{now.wYear}, unsigned{now.wMonth},
                  unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond},
                  unsigned{now.wMilliseconds});
    std::string line = stamp;
    line += LogLevelName(level);
    line += ' ';
    line += subsystem;
    line += ": ";
    // Line breaks inside the text become spaces, so each entry stays on one line.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += "\r\n";
    return line;
}
} // namespace

// A limit of 0 falls back to kDefaultLimit, so it never makes every line rotate.
WindowsFileLog::WindowsFileLog(std::filesystem::path path, std::uint64_t limitBytes)
    : path_(std::move(path)), limit_(limitBytes == 0 ? kDefaultLimit : limitBytes) {}

WindowsFileLog::~WindowsFileLog() {
    if (file_ != nullptr) ::CloseHandle(file_);
}

std::filesystem::path WindowsFileLog::DefaultPath() {
    std::filesystem::path root;
    PWSTR local = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local)) && local)
        root = std::filesystem::path(local);
    ::CoTaskMemFree(local);
    // Without the known folder, the temporary folder serves as the root.
    if (root.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        if (::GetTempPathW(MAX_PATH + 1, temp) > 0) root = std::filesystem::path(temp);
    }
    return root / L"Morvane" / L"Vantrel" / L"vantrel.log";
}

bool WindowsFileLog::OpenLocked() {
    if (file_ != nullptr) return true;
    std::error_code ec;
    // A failure to make the folders is ignored. CreateFileW then fails, and the line is dropped.
    std::filesystem::create_directories(path_.parent_path(), ec);
    // FILE_APPEND_DATA puts every write at the end. OPEN_ALWAYS creates the file or opens the
    // existing one.
    HANDLE file = ::CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // size_ starts at the file's current size, so lines from earlier runs count toward the limit.
    size_ = ::GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    file_ = file;
    return true;
}

void WindowsFileLog::Write(LogLevel level, std::string_view subsystem, std::string_view text) {
    const std::string line = FormatLine(level, subsystem, text);
    std::lock_guard lock(mutex_);
    if (!OpenLocked()) return;
    // size_ > 0 lets a line larger than the limit go into an empty file instead of rotating again
    // and again. With a limit of 4 MiB and 10 bytes short of it already written, a 30-byte line
    // rotates first.
    if (size_ > 0 && size_ + line.size() > limit_) {
        ::CloseHandle(file_);
        file_ = nullptr;
        // The handle is closed before the rename. MOVEFILE_REPLACE_EXISTING discards the previous
        // .1 file.
        std::filesystem::path older = path_;
        older += L".1";
        ::MoveFileExW(path_.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING);
        if (!OpenLocked()) return;
    }
    DWORD written = 0;
    // size_ grows only by the bytes actually written.
    if (::WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) size_ += written;
}

} // namespace vantrel::windows_platform
