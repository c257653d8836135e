#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// What installing and hooking the export script needs to know of one simulator installation.
// The controller fills it from its installation list; `hooked` is written back by
// InstallScriptsAndRefreshList.
struct ScriptTarget {
    std::filesystem::path savedGamesFolder; // Saved Games root joined with the variant folder
    bool savedGamesValid = false;           // the folder passed the Saved Games check
    int hooked = 0;                         // 1 when Export.lua holds the hook line
};

// The line that makes the simulator load the export script, and the older form that is
// recognised (and removed) but never written.
inline constexpr std::string_view kExportHookLine =
    "local sdlfs=require('lfs'); dofile(sdlfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]])";
inline constexpr std::string_view kOlderExportHookLine =
    "dofile(lfs.writedir()..[[Scripts\\SONDREL\\SONDREL.lua]])";

// The folders of a Saved Games folder that hold the program's files: the simulator's Scripts
// folder (with Export.lua) and the script's own folder in it, as the simulator spells them.
inline constexpr std::string_view kScriptsFolder = "Scripts";
inline constexpr std::string_view kOwnScriptFolder = "Scripts/SONDREL";

std::filesystem::path ExportLuaPath(const ScriptTarget& target);
std::filesystem::path ScriptPath(const ScriptTarget& target);

// The version token of a script: the second token of its first 255 bytes split at '-', ' ',
// ':', CR and LF, when the first token is exactly "version"; otherwise empty.
std::string ScriptVersion(std::string_view scriptBytes);

// Creates Scripts, an empty Scripts/Export.lua and Scripts/SONDREL where missing (only for a
// valid Saved Games folder).
void PrepareScriptFolders(const ScriptTarget& target);

// Why the script is not in place; the simulator must never be pointed at a script that is not.
enum class ScriptInstallFailure {
    None,
    NoInstallation,   // nothing to install into
    NotSavedGames,    // the folder failed the Saved Games check
    WriteFailed,      // a folder or file could not be written
    NotVerified,      // what is on disk is not the script with the port in use
    HookFailed,       // Export.lua could not be read or written
};

struct ScriptInstallResult {
    ScriptInstallFailure failure = ScriptInstallFailure::None;
    std::filesystem::path folder; // the Saved Games folder that failed
    explicit operator bool() const { return failure == ScriptInstallFailure::None; }
};

// Writes the script when missing or of another version, points its port line at `port`, and
// reads it back. `script` is the text to install (the embedded script by default; none: only
// the port line is brought in step).
ScriptInstallResult InstallScript(const ScriptTarget& target, int port);
ScriptInstallResult InstallScript(const ScriptTarget& target, int port, std::optional<std::string_view> script);

// Inserts the hook line as the first line of Export.lua, or removes it (and the older form). A
// hook that another tool's lines have come in front of is moved back to the first line. Other
// lines keep their bytes and line ends. False when Export.lua cannot be read or written.
bool SetExportHook(const ScriptTarget& target, bool install);
bool IsExportHooked(const ScriptTarget& target);

// InstallScript with `port` for every target and, where the script is in place, the hook;
// then refreshes each target's hooked flag and calls `refreshed` (may be empty) so that the
// caller can update its list of installations. The first failure, if any.
ScriptInstallResult InstallScriptsAndRefreshList(
    std::span<ScriptTarget> targets, int port,
    const std::function<void(std::size_t index, const ScriptTarget&)>& refreshed);

// At exit: removes the hook from every installation, then calls `restore` (the simulator-file
// restore of that installation; may be empty) for it.
void UnhookAll(std::span<const ScriptTarget> targets, const std::function<void(std::size_t index)>& restore);

} // namespace vantrel
