#pragma once
// Follows folders for the Export.lua that other programs write, make, move or remove:
// ReadDirectoryChangesW (overlapped) on a thread of its own, which ends on a stop event; as a
// backstop that thread also looks at each followed Export.lua every few seconds, for a file
// system whose notifications never come (a network share, Wine on some file systems). The
// callback runs on that thread; the owner hands it to the controller's thread, which then calls
// TakeChanges. Windows has no descriptor for the main loop: ChangeDescriptor is -1.
#include "core/platform/FolderWatch.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::windows_platform {

class WindowsFolderWatch final : public FolderWatch {
public:
    explicit WindowsFolderWatch(std::function<void()> changed, DWORD pollMs = 5000);
    ~WindowsFolderWatch() override;
    WindowsFolderWatch(const WindowsFolderWatch&) = delete;
    WindowsFolderWatch& operator=(const WindowsFolderWatch&) = delete;

    bool Follow(const std::vector<std::filesystem::path>& folders) override;
    int ChangeDescriptor() override { return -1; }
    bool TakeChanges() override { return changed_.exchange(false); }

private:
    struct Folder;
    void Stop();
    void Run(std::promise<void>& armed);

    std::function<void()> notify_;
    const DWORD pollMs_;
    std::atomic<bool> changed_{false};
    HANDLE stop_ = nullptr;
    std::vector<Folder> folders_; // owned by the thread while it runs
    std::thread thread_;
};

// Whether a ReadDirectoryChangesW record list (FILE_NOTIFY_INFORMATION, one after another) names
// Export.lua in any letter case. An empty list means the system dropped what it had (too many
// changes at once): then anything may have changed.
bool NamesExportLua(std::string_view records);

} // namespace vantrel::windows_platform
