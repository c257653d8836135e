#pragma once
#include "core/files/AtomicFile.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

// Copies source over target through a temporary file and a rename (WriteFileAtomically), so
// a crash mid-copy leaves the old target whole; false when the source cannot be read or the
// target cannot be written.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole file, byte for byte; nullopt when it is missing, not a file, or unreadable.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& path);

} // namespace vantrel
