/*
 * Watches up to MAXIMUM_WAIT_OBJECTS - 1 folders for changes to their Export.lua on a worker
 * thread. Follow stops any earlier watch, opens each folder for overlapped ReadDirectoryChangesW
 * with its own manual-reset event, records the file's state, then starts Run and waits until the
 * reads are armed. Run waits on the stop event and the pending reads with pollMs_ as timeout, then
 * checks records and file states. On a change it sets changed_ and calls the callback. Stop
 * signals the thread, joins it and closes the handles.
 */
#include "platform/windows/WindowsFolderWatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <future>
#include <string>

namespace vantrel::windows_platform {

namespace {

// Written, made, renamed in or out, removed: every way an installer replaces a file.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// WaitForMultipleObjects' limit, less the stop event.
constexpr std::size_t kMostFolders = MAXIMUM_WAIT_OBJECTS - 1;

bool IsExportLua(std::wstring_view name) {
    constexpr std::wstring_view followed = L"export.lua";
    if (name.size() != followed.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towlower(name[i]) != followed[i]) return false;
    return true;
}

// What the poll compares: whether Export.lua is there, its size and its time.
struct FileState {
    bool exists = false;
    std::uint64_t size = 0;
    std::uint64_t written = 0;
    bool operator==(const FileState&) const = default;
};

// A file that cannot be queried counts as absent, with zero size and time. Size and time are
// joined from their 32-bit halves.
FileState StateOf(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return {};
    return {true, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
            (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

} // namespace

// A Folder owns its directory and event handles until Stop closes them. The system writes into
// records while a read is pending, so the Folder must not move or go away during that time.
struct WindowsFolderWatch::Folder {
    std::filesystem::path exportLua;
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;
    FileState state;
    // DWORD-aligned, as ReadDirectoryChangesW wants it.
    alignas(DWORD) char records[16384];
};

bool NamesExportLua(std::string_view records) {
    if (records.empty()) return true;
    std::size_t at = 0;
    for (;;) {
        // Only the fixed header is copied out, which avoids an unaligned read in place.
        // FileNameLength counts bytes.
        constexpr std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
        if (at + header > records.size()) return false;
        FILE_NOTIFY_INFORMATION info;
        std::memcpy(&info, records.data() + at, header);
        // A record whose name runs past the bytes ends the scan with false.
        if (at + header + info.FileNameLength > records.size()) return false;
        std::wstring name(info.FileNameLength / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), records.data() + at + header, name.size() * sizeof(wchar_t));
        if (IsExportLua(name)) return true;
        // NextEntryOffset is relative to the current record, and 0 marks the last one.
        if (info.NextEntryOffset == 0) return false;
        at += info.NextEntryOffset;
    }
}

// stop_ is manual-reset, so it stays signalled until Stop resets it. If its creation fails, stop_
// stays null and Follow watches nothing.
WindowsFolderWatch::WindowsFolderWatch(std::function<void()> changed, DWORD pollMs)
    : notify_(std::move(changed)), pollMs_(pollMs), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WindowsFolderWatch::~WindowsFolderWatch() {
    Stop();
    if (stop_ != nullptr) ::CloseHandle(stop_);
}

// Resetting the event after the join keeps a later Follow's thread from seeing an old stop.
void WindowsFolderWatch::Stop() {
    if (thread_.joinable()) {
        ::SetEvent(stop_);
        thread_.join();
        ::ResetEvent(stop_);
    }
    for (Folder& folder : folders_) {
        if (folder.directory != INVALID_HANDLE_VALUE) ::CloseHandle(folder.directory);
        if (folder.event != nullptr) ::CloseHandle(folder.event);
    }
    folders_.clear();
}

bool WindowsFolderWatch::Follow(const std::vector<std::filesystem::path>& folders) {
    Stop();
    // Without a stop event no thread could be ended, so only an empty request reports success.
    if (stop_ == nullptr) return folders.empty();
    bool all = true;
    folders_.reserve(std::min(folders.size(), kMostFolders));
    for (const auto& path : folders) {
        // Paths beyond kMostFolders are dropped, and the result becomes false.
        if (folders_.size() == kMostFolders) {
            all = false;
            break;
        }
        HANDLE directory = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        // A folder that cannot be opened or given an event is skipped and makes the result false.
        // The others are still followed.
        HANDLE event = directory != INVALID_HANDLE_VALUE ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
        if (event == nullptr) {
            if (directory != INVALID_HANDLE_VALUE) ::CloseHandle(directory);
            all = false;
            continue;
        }
        Folder& folder = folders_.emplace_back();
        folder.exportLua = path / L"Export.lua";
        folder.directory = directory;
        folder.event = event;
        // The baseline is taken before the thread starts, so a change made before the first poll
        // still shows as a difference.
        folder.state = StateOf(folder.exportLua);
    }
    if (folders_.empty()) return all;
    // Back only once the reads are armed: Windows keeps no change from before the first one.
    std::promise<void> armed;
    std::future<void> done = armed.get_future();
    // armed lives in this stack frame. Run sets it right after arming, and done.wait keeps the
    // frame alive until then.
    thread_ = std::thread([this, &armed] { Run(armed); });
    done.wait();
    return all;
}

void WindowsFolderWatch::Run(std::promise<void>& armed) {
    // Each arm clears the OVERLAPPED and reuses the folder's buffer. Where the system refuses,
    // pending stays false and the folder is left to the poll.
    auto arm = [](Folder& folder) {
        folder.overlapped = OVERLAPPED{};
        folder.overlapped.hEvent = folder.event;
        folder.pending = ::ReadDirectoryChangesW(folder.directory, folder.records, sizeof folder.records, FALSE,
                                                 kChanges, nullptr, &folder.overlapped, nullptr) != 0;
    };
    auto tell = [this] {
        changed_.store(true);
        if (notify_) notify_();
    };
    for (Folder& folder : folders_) arm(folder);
    armed.set_value();
    for (;;) {
        // Folders whose notification could not be armed (gone, not supported) rest on the poll.
        std::vector<HANDLE> waits{stop_};
        // reading[i] is the folder whose event sits at waits[i + 1], because waits[0] is always
        // the stop event.
        std::vector<Folder*> reading;
        for (Folder& folder : folders_) {
            if (!folder.pending) continue;
            waits.push_back(folder.event);
            reading.push_back(&folder);
        }
        const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, pollMs_);
        if (woke == WAIT_OBJECT_0) break;
        bool changed = false;
        // WAIT_TIMEOUT and WAIT_FAILED fall outside this range, so they go straight to the poll.
        if (woke > WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + waits.size()) {
            Folder& folder = *reading[woke - WAIT_OBJECT_0 - 1];
            DWORD size = 0;
            // FALSE means no wait, since the signalled event shows the result is ready.
            const bool read = ::GetOverlappedResult(folder.directory, &folder.overlapped, &size, FALSE) != 0;
            // The read is spent either way. Only a re-armed folder is waited on next time.
            folder.pending = false;
            if (read) {
                changed = NamesExportLua(std::string_view(folder.records, size));
                arm(folder);
            } else if (::GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
                changed = true; // more than the buffer held: anything may have changed
                arm(folder);
            } // else the folder went away: the poll alone looks at it from now on
        }
        // The poll: every folder's Export.lua against what was last seen, after every wake-up
        // (which also keeps the baseline of the notified folders current).
        for (Folder& folder : folders_) {
            const FileState now = StateOf(folder.exportLua);
            if (now == folder.state) continue;
            folder.state = now;
            changed = true;
        }
        // One callback per wake-up, however many folders changed. TakeChanges clears the flag.
        if (changed) tell();
    }
    // Nothing may write into the buffers once the thread is gone.
    for (Folder& folder : folders_) {
        if (!folder.pending) continue;
        ::CancelIoEx(folder.directory, &folder.overlapped);
        // The TRUE wait blocks until the cancelled read has really finished.
        DWORD ignored = 0;
        ::GetOverlappedResult(folder.directory, &folder.overlapped, &ignored, TRUE);
        folder.pending = false;
    }
}

} // namespace vantrel::windows_platform
