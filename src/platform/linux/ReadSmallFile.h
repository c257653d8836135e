#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::linux_platform {

// Whole contents of a file read to its end (files below /proc and /sys report no size); nothing
// when it cannot be opened or a read fails, as when a process ends while it is being read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

} // namespace vantrel::linux_platform
