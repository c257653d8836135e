#pragma once
#include <filesystem>
#include <string_view>

namespace vantrel {

// The simulator runs on a file system that ignores letter case, so its own files may be
// spelled in any case on disk ("config" for "Config"). Joins `relative` (components separated
// by '/' or '\') to `base`, using for every component the name that exists on disk when one
// matches ignoring ASCII case (an exact match is preferred); components that do not exist
// are appended as given. Empty components are skipped.
std::filesystem::path ResolveIgnoringCase(const std::filesystem::path& base, std::string_view relative);

bool IsDirectoryIgnoringCase(const std::filesystem::path& base, std::string_view relative);
bool IsFileIgnoringCase(const std::filesystem::path& base, std::string_view relative);

} // namespace vantrel
