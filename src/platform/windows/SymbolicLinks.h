#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantrel::windows_platform {

// What a symbolic link (or a folder junction) names, read from its reparse point: mingw's
// std::filesystem sees no links on Windows. False when the path is no link or cannot be read.
bool ReadSymbolicLink(const std::filesystem::path& link, std::filesystem::path& target);

// The target in a reparse point's bytes (FSCTL_GET_REPARSE_POINT): a relative link's text as it
// is, an absolute one without the NT prefix ("\??\C:\..." -> "C:\...", "\??\UNC\s\x" ->
// "\\s\x"). Nothing for other reparse points or bytes that do not hold together.
std::optional<std::filesystem::path> LinkTargetFromReparseData(std::string_view bytes);

} // namespace vantrel::windows_platform
