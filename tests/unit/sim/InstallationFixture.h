#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel::test {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A simulator installation folder: bin/DCS.exe and Config, with the given spelling.
inline void MakeInstall(const std::filesystem::path& dir, const char* bin = "bin",
                        const char* exe = "DCS.exe", const char* config = "Config") {
    WriteText(dir / bin / exe, "MZ");
    std::filesystem::create_directories(dir / config);
}

// A Saved Games folder the simulator has used (Config, Logs, Missions, Scripts).
inline void MakeSavedGames(const std::filesystem::path& dir) {
    for (const char* sub : {"Config", "Logs", "Missions", "Scripts"})
        std::filesystem::create_directories(dir / sub);
}

} // namespace vantrel::test
