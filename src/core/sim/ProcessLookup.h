#pragma once
#include "core/platform/ProcessTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The first process (id above 4) whose name begins with the given name, ignoring case; a
// trailing '%' is not compared. Names shorter than two characters never match.
std::optional<std::uint32_t> FindProcessByName(const ProcessTable& processes, std::string_view name);
// The same over one listing, so that several lookups in one tick read the process table once.
std::optional<std::uint32_t> FindProcessByName(const std::vector<ProcessEntry>& listing,
                                               std::string_view name);

// Path of the first process (id above 4) named exactly so, ignoring case; empty when none runs.
std::filesystem::path GetProcessPathByName(const ProcessTable& processes, std::string_view name);

// Path of a process's main executable; empty for ids up to 3 or an unreadable process.
std::filesystem::path GetProcessPath(const ProcessTable& processes, std::uint32_t pid);

} // namespace vantrel
