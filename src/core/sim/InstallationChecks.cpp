#include "core/sim/InstallationChecks.h"

#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/PathIgnoringCase.h"

namespace vantrel {

bool IsValidInstallPath(const std::filesystem::path& path) {
    return IsDirectoryIgnoringCase(path, "bin") && IsDirectoryIgnoringCase(path, "Config") &&
           IsFileIgnoringCase(path, "bin/DCS.exe");
}

bool IsValidSavedGamesFolder(const std::filesystem::path& folder) {
    int found = 0;
    for (const char* name : {"Config", "Data", "ImagesShop", "Logs", "MissionEditor", "Missions", "Scripts"})
        if (IsDirectoryIgnoringCase(folder, name)) ++found;
    return found >= 4;
}

std::string VariantFolderFromText(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // One read of at most 511 bytes, ending after a line feed when there is one.
        size_t len = 0;
        while (len < 511 && pos + len < text.size()) {
            if (text[pos + len++] == '\n') break;
        }
        std::string line;
        for (char c : text.substr(pos, len))
            if (c != '\r' && c != '\n' && c != '\t') line.push_back(c);
        pos += len;
        const auto first = line.find_first_not_of(" \f\v");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \f\v") - first + 1);
        // The name becomes a folder name below Saved Games: a separator or NUL in it would
        // point the program at files outside the simulator's folder.
        if (line.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return "DCS";
        return "DCS." + line;
    }
    return "DCS";
}

std::string ReadVariantFolder(const std::filesystem::path& installPath) {
    const auto text = ReadFileIfPresent(ResolveIgnoringCase(installPath, "dcs_variant.txt"));
    if (!text) return "DCS";
    return VariantFolderFromText(*text);
}

std::string StripInstallLocation(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

std::string InstallPathKey(std::string_view path) {
    std::string out;
    for (char c : AsciiLower(path))
        if (c != ' ') out.push_back(c);
    return out;
}

} // namespace vantrel
