#pragma once
#include "core/platform/ProcessTable.h"

#include <map>
#include <mutex>

namespace vantrel {

// Processes given by a test, listed in the order they were added.
class FakeProcessTable : public ProcessTable {
public:
    void Add(std::uint32_t pid, std::string name, std::filesystem::path path = {});
    void Remove(std::uint32_t pid);

    std::vector<ProcessEntry> List() const override;
    std::filesystem::path ExecutablePath(std::uint32_t pid) const override;

private:
    mutable std::mutex mutex_;
    std::vector<ProcessEntry> processes_;
    std::map<std::uint32_t, std::filesystem::path> paths_;
};

} // namespace vantrel
