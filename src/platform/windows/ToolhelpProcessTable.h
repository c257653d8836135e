#pragma once
#include "core/platform/ProcessTable.h"

namespace vantrel::windows_platform {

// The machine's processes from a toolhelp snapshot; paths from QueryFullProcessImageNameW.
class ToolhelpProcessTable : public ProcessTable {
public:
    std::vector<ProcessEntry> List() const override;
    std::filesystem::path ExecutablePath(std::uint32_t pid) const override;
};

} // namespace vantrel::windows_platform
