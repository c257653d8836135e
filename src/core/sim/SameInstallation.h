#pragma once
#include <filesystem>

namespace vantrel {

// Where a path really lies: links resolved as far as the path exists, "." and ".." folded.
// Launchers reach one folder under several spellings (~/.steam/steam, ~/.steam/root and
// ~/.local/share/Steam), so sets of folders are kept by this.
std::filesystem::path RealLocation(const std::filesystem::path& path);

// Whether two paths name the same installation folder or the same executable. Both present:
// the same device and inode. Otherwise their real locations compared as the simulator's
// installer compares folder names: ignoring letter case and spaces.
bool SameInstallation(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace vantrel
