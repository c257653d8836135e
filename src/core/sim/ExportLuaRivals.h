#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

// A line of Export.lua that may keep the export script from running.
struct ExportLuaRival {
    int lineNumber = 0; // from 1
    std::string text;   // the line as written, trimmed
};

// When the script is hooked but silent, the line most likely to blame, from what Export.lua and
// the tools' files it loads show (no Lua is run):
//  1. a line in front of the hook whose file is missing (it fails, and Export.lua stops there);
//  2. a line that replaces the global table's metatable or sets the callbacks past it (rawset),
//     in Export.lua or in the file it loads;
//  3. any other line in front of the hook (it runs first; when it fails, the hook never runs).
// Nothing when Export.lua cannot be read, holds no hook, or none of these.
std::optional<ExportLuaRival> FindExportLuaRival(const std::filesystem::path& savedGames);

} // namespace vantrel
