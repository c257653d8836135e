#pragma once
#include "core/platform/FolderWatch.h"

#include <filesystem>
#include <map>
#include <vector>

namespace vantrel::linux_platform {

// Folders followed with inotify: the kernel queues what changes, the main thread's event loop
// sees the descriptor turn readable, and nothing is polled.
class InotifyFolderWatch final : public FolderWatch {
public:
    InotifyFolderWatch();
    ~InotifyFolderWatch() override;
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    bool Follow(const std::vector<std::filesystem::path>& folders) override;
    int ChangeDescriptor() override { return fd_; }
    bool TakeChanges() override;

private:
    int fd_ = -1;
    std::map<int, std::filesystem::path> watches_; // watch descriptor -> folder
};

} // namespace vantrel::linux_platform
