#include "core/sim/ScriptInstaller.h"

#include "core/files/AtomicFile.h"
#include "core/sim/EmbeddedScript.h"
#include "core/sim/LuaScript.h"
#include "core/sim/PathIgnoringCase.h"

#include <cstdlib>
#include <fstream>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kVersionWindow = 255;

std::string FirstBytes(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The port named by a normalised "dviport=<digits>..." line, or -1.
long PortOfLine(const std::string& normalised) {
    constexpr std::string_view prefix = "dviport=";
    std::size_t i = prefix.size();
    if (i >= normalised.size() || normalised[i] < '0' || normalised[i] > '9') return -1;
    long port = 0;
    for (; i < normalised.size() && normalised[i] >= '0' && normalised[i] <= '9'; ++i) {
        port = port * 10 + (normalised[i] - '0');
        if (port > 1000000) return -1;
    }
    return port;
}
// A line that runs something: not blank and not a comment.
bool IsCodeLine(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t\r\n\f\v");
    return start != std::string_view::npos && line.substr(start, 2) != "--";
}
} // namespace

// The simulator finds its files in any letter case; an existing spelling is used, and a new file
// gets the simulator's own spelling.
fs::path ExportLuaPath(const ScriptTarget& target) {
    return ResolveIgnoringCase(target.savedGamesFolder, std::string(kScriptsFolder) + "/Export.lua");
}

fs::path ScriptPath(const ScriptTarget& target) {
    return ResolveIgnoringCase(target.savedGamesFolder, std::string(kOwnScriptFolder) + "/SONDREL.lua");
}

std::string ScriptVersion(std::string_view bytes) {
    bytes = bytes.substr(0, kVersionWindow);
    auto isSeparator = [](char c) { return c == '-' || c == ' ' || c == ':' || c == '\r' || c == '\n'; };
    std::string tokens[2];
    int found = 0;
    std::size_t i = 0;
    while (found < 2 && i < bytes.size()) {
        while (i < bytes.size() && isSeparator(bytes[i]))
            ++i;
        std::size_t start = i;
        while (i < bytes.size() && !isSeparator(bytes[i]))
            ++i;
        if (i > start) tokens[found++].assign(bytes.substr(start, i - start));
    }
    if (found < 2 || tokens[0] != "version") return {};
    return tokens[1];
}

void PrepareScriptFolders(const ScriptTarget& target) {
    if (!target.savedGamesValid) return;
    std::error_code ec;
    const fs::path scripts = ResolveIgnoringCase(target.savedGamesFolder, kScriptsFolder);
    if (!fs::exists(scripts, ec)) fs::create_directory(scripts, ec);
    const fs::path exportLua = ExportLuaPath(target);
    ec.clear();
    if (!fs::exists(exportLua, ec) && !ec) WriteFileAtomically(exportLua, {});
    ec.clear();
    const fs::path own = ResolveIgnoringCase(target.savedGamesFolder, kOwnScriptFolder);
    if (!fs::exists(own, ec)) fs::create_directory(own, ec);
}

ScriptInstallResult InstallScript(const ScriptTarget& target, int port) {
    return InstallScript(target, port, kEmbeddedScript);
}

ScriptInstallResult InstallScript(const ScriptTarget& target, int port, std::optional<std::string_view> script) {
    auto failed = [&](ScriptInstallFailure why) { return ScriptInstallResult{why, target.savedGamesFolder}; };
    if (!target.savedGamesValid) return failed(ScriptInstallFailure::NotSavedGames);
    PrepareScriptFolders(target);
    const fs::path path = ScriptPath(target);
    if (script) {
        std::error_code ec;
        // Older and newer alike are replaced: the program and its script must speak the same
        // protocol.
        const bool write =
            !fs::exists(path, ec) || ScriptVersion(*script) != ScriptVersion(FirstBytes(path, kVersionWindow));
        if (write && !WriteFileAtomically(path, *script)) return failed(ScriptInstallFailure::WriteFailed);
    }

    CLuaScript lua;
    if (!lua.Load(path)) return failed(ScriptInstallFailure::NotVerified);
    CLuaScript::LineRef line = lua.FindLine("dviport=", true);
    // Rewritten whenever it names another port, so the script follows the server from run to run.
    if (line != nullptr && PortOfLine(CLuaScript::Normalise(*line)) != port) {
        lua.SetLineText(line, "dviPort = " + std::to_string(port));
        if (!lua.Save()) return failed(ScriptInstallFailure::WriteFailed);
    }
    // What the simulator will load: the script's version, sending to the port in use.
    CLuaScript onDisk;
    if (!onDisk.Load(path)) return failed(ScriptInstallFailure::NotVerified);
    CLuaScript::LineRef portLine = onDisk.FindLine("dviport=", true);
    if (portLine == nullptr || PortOfLine(CLuaScript::Normalise(*portLine)) != port ||
        (script && ScriptVersion(*script) != ScriptVersion(FirstBytes(path, kVersionWindow))))
        return failed(ScriptInstallFailure::NotVerified);
    return {};
}

bool SetExportHook(const ScriptTarget& target, bool install) {
    CLuaScript lua;
    if (!lua.LoadKeepingLineEnds(ExportLuaPath(target))) return false;
    // The older form goes in memory only; it leaves the file with the next save.
    while (lua.MatchLine(kOlderExportHookLine, true)) {
    }
    if (install) {
        // First among the lines that run: a line that fails stops Export.lua where it stands, so
        // a hook after it would never be reached. Comments and blank lines may stay in front.
        const std::string hook = CLuaScript::Normalise(kExportHookLine);
        bool codeBefore = false;
        for (std::size_t i = 0; i < lua.LineCount(); ++i) {
            const std::string& line = *lua.LineAt(i);
            if (CLuaScript::Normalise(line) == hook) {
                if (!codeBefore) return true;
                lua.RemoveLineAt(i);
                break;
            }
            codeBefore = codeBefore || IsCodeLine(line);
        }
        lua.PrependLine("%.*s", static_cast<int>(kExportHookLine.size()), kExportHookLine.data());
        return lua.Save();
    }
    // Every copy goes, so that no hook outlives the program.
    bool found = false;
    while (lua.MatchLine(kExportHookLine, true))
        found = true;
    return !found || lua.Save();
}

bool IsExportHooked(const ScriptTarget& target) {
    CLuaScript lua;
    if (!lua.Load(ExportLuaPath(target))) return false;
    return lua.MatchLine(kExportHookLine, false);
}

ScriptInstallResult InstallScriptsAndRefreshList(
    std::span<ScriptTarget> targets, int port, const std::function<void(std::size_t, const ScriptTarget&)>& refreshed) {
    ScriptInstallResult first{targets.empty() ? ScriptInstallFailure::NoInstallation : ScriptInstallFailure::None, {}};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        ScriptInstallResult result = InstallScript(targets[i], port);
        // The hook only for a script that is in place: a dofile of a missing file stops every
        // export tool chained after it for the whole flight.
        if (result && !SetExportHook(targets[i], true))
            result = {ScriptInstallFailure::HookFailed, targets[i].savedGamesFolder};
        if (!result && first) first = result;
        targets[i].hooked = IsExportHooked(targets[i]) ? 1 : 0;
        if (refreshed) refreshed(i, targets[i]);
    }
    return first;
}

void UnhookAll(std::span<const ScriptTarget> targets, const std::function<void(std::size_t)>& restore) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SetExportHook(targets[i], false);
        if (restore) restore(i);
    }
}

} // namespace vantrel
