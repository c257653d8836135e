/*
 * Keeps the listed entries and their paths in two containers under one mutex; Add and Remove
 * change both together.
 */
#include "platform/fake/FakeProcessTable.h"

namespace vantrel {

void FakeProcessTable::Add(std::uint32_t pid, std::string name, std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    processes_.push_back(ProcessEntry{pid, std::move(name)});
    // Adding a pid that is already present lists it twice, while the path map keeps only the
    // latest path; Remove drops every entry for that pid.
    paths_[pid] = std::move(path);
}

void FakeProcessTable::Remove(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(processes_, [pid](const ProcessEntry& entry) { return entry.pid == pid; });
    paths_.erase(pid);
}

std::vector<ProcessEntry> FakeProcessTable::List() const {
    std::lock_guard lock(mutex_);
    return processes_;
}

std::filesystem::path FakeProcessTable::ExecutablePath(std::uint32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(pid);
    // An unknown pid gives an empty path.
    return it == paths_.end() ? std::filesystem::path{} : it->second;
}

} // namespace vantrel
