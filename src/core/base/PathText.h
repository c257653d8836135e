#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// Stored settings, log lines, peers and the UI speak UTF-8 text; paths are std::filesystem::path.
// Every crossing between the two goes through these: path(std::string) and path::string() read
// and write the narrow text in the system's code page on Windows (mojibake, or an exception for
// letters outside it), while these always mean UTF-8.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace vantrel
