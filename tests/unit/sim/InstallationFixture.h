#pragma once
#include <cwctype>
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

// Whether two paths name the same file as the file system reads them: spelled exactly alike on
// Linux, whose names are case-sensitive (discovery must find the case on disk); on Windows,
// whose file systems ignore letter case, in any case and with either separator.
inline bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
    auto folded = [](const std::filesystem::path& p) {
        std::wstring text = p.wstring();
        for (wchar_t& c : text) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
        return text;
    };
    return folded(a) == folded(b);
#else
    return a == b;
#endif
}

} // namespace vantrel::test
