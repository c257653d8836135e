#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// bin and Config folders and bin/DCS.exe, names compared ignoring case.
bool IsValidInstallPath(const std::filesystem::path& path);

// At least 4 of the 7 folders the simulator keeps below its Saved Games folder.
bool IsValidSavedGamesFolder(const std::filesystem::path& folder);

// "DCS", or "DCS." followed by the first non-empty line of dcs_variant.txt.
std::string ReadVariantFolder(const std::filesystem::path& installPath);

// The variant name rule on the text of dcs_variant.txt (lines read 511 bytes at a time).
std::string VariantFolderFromText(std::string_view text);

// One trailing '\' removed, then one trailing '/'.
std::string StripInstallLocation(std::string path);

// Lower-cased, spaces removed: how install paths that do not exist are compared.
std::string InstallPathKey(std::string_view path);

} // namespace vantrel
