/*
 * Finds, by reading Export.lua as text and running no Lua, the line most likely to keep the export
 * hook from running. FindExportLuaRival trims all lines, takes the first one equal to the
 * normalised hook line, then makes three passes in order of blame, each returning on its first
 * hit. LoadedFile turns a writedir() concatenation into a path resolved below Saved Games.
 * TakesTheGlobalTable looks for _G being taken over.
 */
#include "core/sim/ExportLuaRivals.h"

#include "core/sim/LuaScript.h"
#include "core/sim/PathIgnoringCase.h"
#include "core/sim/ScriptInstaller.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
std::string Trimmed(std::string_view line) {
    const auto start = line.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return {};
    const auto end = line.find_last_not_of(" \t\r\n\f\v");
    return std::string(line.substr(start, end - start + 1));
}

// Blank lines and lines starting with a Lua comment marker are not code; a line like `x = 1 --
// note` still counts.
bool IsCode(const std::string& trimmed) { return !trimmed.empty() && trimmed.rfind("--", 0) != 0; }

// The file below Saved Games a line loads with `writedir()..[[path]]` or `writedir()..'path'`.
std::optional<fs::path> LoadedFile(const fs::path& savedGames, const std::string& line) {
    const auto writedir = line.find("writedir()");
    if (writedir == std::string::npos) return std::nullopt;
    auto at = line.find("..", writedir);
    if (at == std::string::npos) return std::nullopt;
    // Skips spaces after `..`, so `writedir()..  [[Scripts\x.lua]]` continues at the `[[`.
    at = line.find_first_not_of(' ', at + 2);
    if (at == std::string::npos) return std::nullopt;
    std::string close;
    if (line.compare(at, 2, "[[") == 0) {
        close = "]]";
        at += 2;
    } else if (line[at] == '\'' || line[at] == '"') {
        close = std::string(1, line[at]);
        at += 1;
    } else {
        return std::nullopt;
    }
    const auto end = line.find(close, at);
    // An empty name such as `''`, or a string with no closing mark, gives no file.
    if (end == std::string::npos || end == at) return std::nullopt;
    std::string relative = line.substr(at, end - at);
    std::string path;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        // Backslashes separate folders, written singly in long strings and doubled in quoted ones.
        if (relative[i] == '\\') {
            // Example: 'Mods\\x.lua' in quotes yields Mods/x.lua, while [[Mods\\x.lua]] yields
            // Mods//x.lua.
            if (close != "]]" && i + 1 < relative.size() && relative[i + 1] == '\\') ++i;
            path += '/';
        } else {
            path += relative[i];
        }
    }
    return ResolveIgnoringCase(savedGames, path);
}

bool TakesTheGlobalTable(const std::string& text) {
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t') compact += c;
    // Tabs and spaces are dropped first, so `setmetatable( _G` and `rawset (_G` both match.
    return compact.find("setmetatable(_G") != std::string::npos || compact.find("rawset(_G") != std::string::npos;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

std::optional<ExportLuaRival> FindExportLuaRival(const fs::path& savedGames) {
    CLuaScript lua;
    if (!lua.Load(ExportLuaPath(ScriptTarget{savedGames, true, 1}))) return std::nullopt;
    const std::string hook = CLuaScript::Normalise(kExportHookLine);
    std::vector<std::string> lines;
    int hookIndex = -1;
    for (std::size_t i = 0; i < lua.LineCount(); ++i) {
        lines.push_back(Trimmed(*lua.LineAt(i)));
        // Both sides go through Normalise before comparing. Later copies of the hook are treated
        // as ordinary lines.
        if (hookIndex < 0 && CLuaScript::Normalise(lines.back()) == hook) hookIndex = static_cast<int>(i);
    }
    if (hookIndex < 0) return std::nullopt;
    auto rival = [&](std::size_t i) { return ExportLuaRival{static_cast<int>(i) + 1, lines[i]}; };
    for (std::size_t i = 0; i < static_cast<std::size_t>(hookIndex); ++i) {
        if (!IsCode(lines[i])) continue;
        const auto file = LoadedFile(savedGames, lines[i]);
        std::error_code ec;
        // exists() with an error code returns false when the check itself fails, so such a file is
        // also reported as missing.
        if (file && !fs::exists(*file, ec)) return rival(i);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsCode(lines[i]) || static_cast<int>(i) == hookIndex) continue;
        if (TakesTheGlobalTable(lines[i])) return rival(i);
        const auto file = LoadedFile(savedGames, lines[i]);
        std::error_code ec;
        // A loaded file is read only when it is a regular file, and its whole text is searched,
        // comment lines included.
        if (file && fs::is_regular_file(*file, ec) && TakesTheGlobalTable(FileText(*file))) return rival(i);
    }
    // Fallback: the first code line in front of the hook, since it runs before the hook does.
    for (std::size_t i = 0; i < static_cast<std::size_t>(hookIndex); ++i)
        if (IsCode(lines[i])) return rival(i);
    return std::nullopt;
}

} // namespace vantrel
