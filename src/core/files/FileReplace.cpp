/*
 * Copies a file by reading it whole and writing it atomically, and reads a regular file whole when
 * one is present.
 */
#include "core/files/FileReplace.h"

#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

bool CopyFileAtomically(const fs::path& source, const fs::path& target) {
    const auto bytes = ReadFileIfPresent(source);
    // An unreadable source leaves the target untouched.
    if (!bytes) return false;
    return WriteFileAtomically(target, *bytes);
}

std::optional<std::string> ReadFileIfPresent(const fs::path& path) {
    std::error_code ec;
    // Missing paths and non-regular files yield nullopt before any open.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    return bytes;
}

} // namespace vantrel
