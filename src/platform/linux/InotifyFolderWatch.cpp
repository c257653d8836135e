#include "platform/linux/InotifyFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

namespace vantrel::linux_platform {

namespace {
// Written and closed, made, moved in or out, removed: every way another program's installer
// replaces a file (in place, or a new file renamed over it).
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// The files the program keeps an eye on, in any letter case (the simulator reads them so).
bool IsFollowedName(const char* name) {
    constexpr std::string_view followed = "export.lua";
    const std::string_view given(name);
    if (given.size() != followed.size()) return false;
    for (std::size_t i = 0; i < given.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(given[i])) != followed[i]) return false;
    return true;
}
} // namespace

InotifyFolderWatch::InotifyFolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyFolderWatch::~InotifyFolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool InotifyFolderWatch::Follow(const std::vector<std::filesystem::path>& folders) {
    for (const auto& [wd, folder] : watches_)
        ::inotify_rm_watch(fd_, wd);
    watches_.clear();
    if (fd_ < 0) return folders.empty();
    bool all = true;
    for (const auto& folder : folders) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents | IN_ONLYDIR);
        if (wd < 0) {
            all = false;
            continue;
        }
        watches_[wd] = folder;
    }
    return all;
}

bool InotifyFolderWatch::TakeChanges() {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events of a watch already given up may still be queued.
            if (watches_.count(event->wd) && (event->mask & kEvents) && event->len > 0 &&
                IsFollowedName(event->name))
                changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

} // namespace vantrel::linux_platform
