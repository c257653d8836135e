#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Replaces (or creates) a file through a temporary file in the same folder and a rename, so
// that a crash at any moment leaves either the old or the new content, never a torn file.
// An existing file's permissions carry over. Returns false when nothing was changed.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Copies source over target in the same atomic way; false when the source cannot be read or
// the target cannot be written.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole file, byte for byte; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace vantrel
