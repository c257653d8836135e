/*
 * Finds Wine prefixes under a home folder and reads what their registry says about installed
 * programs. WinePrefixes gathers candidates from ~/.wine, ~/Games, several launchers'
 * configuration folders and Steam compatdata. It then keeps those holding a system.reg, one per
 * real location. ParseWineUninstallEntries reads system.reg text into uninstall entries, and
 * IsSimulatorPublisher picks the simulator's entries. MapWindowsPath turns their Windows install
 * path into a host path through the prefix's dosdevices links. PrefixSavedGamesRoot and
 * PrefixOfPath go the other way: from a prefix to its Saved Games folder, and from a host path
 * back to its prefix.
 */
#include "core/sim/InstallationWine.h"
#include "core/base/PathText.h"

#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/InstallationSteam.h"
#include "core/sim/PathIgnoringCase.h"
#include "core/sim/SameInstallation.h"

#include <map>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {


// Returns -1 for any non-hex character, which the escape readers use to stop reading digits early.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string of the registry file starting at text[pos] == '"'; pos ends past the
// closing quote. nullopt when the quote is not closed.
std::optional<std::string> ReadQuoted(std::string_view text, size_t& pos) {
    std::string out;
    // Skips the opening quote, which the caller has already checked.
    ++pos;
    while (pos < text.size() && text[pos] != '"') {
        char c = text[pos++];
        // A backslash as the last character has nothing to escape and is kept as is.
        if (c != '\\' || pos >= text.size()) {
            out.push_back(c);
            continue;
        }
        const char esc = text[pos++];
        switch (esc) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '0':
            out.push_back('\0');
            break;
        case 'x': {
            // \x takes up to four hex digits as one code point and appends it as UTF-8. Reading
            // stops at the first non-hex character.
            uint32_t cp = 0;
            int digits = 0;
            while (digits < 4 && pos < text.size() && HexDigit(text[pos]) >= 0) {
                cp = cp * 16 + static_cast<uint32_t>(HexDigit(text[pos++]));
                ++digits;
            }
            AppendUtf8(out, cp);
            break;
        }
        default:
            // Any other escaped character, including a quote or a backslash, stands for itself.
            out.push_back(esc);
        }
    }
    // Without a closing quote on the line, the whole string is rejected.
    if (pos >= text.size()) return std::nullopt;
    ++pos;
    return out;
}

// The uninstall subkey named by a section header's key path, or nullopt.
std::optional<std::string> UninstallSubkey(std::string_view keyPath) {
    // Key paths in the file double their backslashes.
    std::string path;
    // Each pair of backslashes collapses to one, so the key path can be compared with
    // single-separator prefixes.
    for (size_t i = 0; i < keyPath.size(); ++i) {
        path.push_back(keyPath[i]);
        if (keyPath[i] == '\\' && i + 1 < keyPath.size() && keyPath[i + 1] == '\\') ++i;
    }
    // The prefix test runs on a lower-cased copy, but the subkey is cut from the original path, so
    // it keeps its case.
    const std::string lower = AsciiLower(path);
    for (std::string_view prefix :
         {"software\\microsoft\\windows\\currentversion\\uninstall\\",
          "software\\wow6432node\\microsoft\\windows\\currentversion\\uninstall\\"}) {
        if (lower.rfind(prefix, 0) == 0) {
            std::string sub = path.substr(prefix.size());
            // Only direct children of Uninstall count. A path ending in Uninstall\App_is1 gives
            // "App_is1", while a deeper key or the Uninstall key itself gives nullopt.
            if (sub.empty() || sub.find('\\') != std::string::npos) return std::nullopt;
            return sub;
        }
    }
    return std::nullopt;
}

// Every folder directly below `dir`.
void AddChildFolders(const fs::path& dir, InstallationLauncher launcher, std::vector<WinePrefix>& out) {
    std::error_code ec;
    // Errors end the walk silently, so a missing folder adds nothing. Entries whose type cannot be
    // read are skipped.
    for (fs::directory_iterator it(dir, ec), last; !ec && it != last; it.increment(ec)) {
        std::error_code inner;
        if (it->is_directory(inner)) out.push_back({it->path(), launcher});
    }
}

// A folder a launcher's configuration names: absolute, or below home when written with "~/".
void AddNamedFolder(const fs::path& home, const std::string& value, InstallationLauncher launcher,
                    std::vector<WinePrefix>& out) {
    // Values that neither start with ~/ nor are absolute are ignored.
    if (value.rfind("~/", 0) == 0)
        out.push_back({home / value.substr(2), launcher});
    else if (!value.empty() && value.front() == '/')
        out.push_back({PathFromUtf8(value), launcher});
}

// The string values of every "winePrefix" key in a launcher's JSON game configuration.
std::vector<std::string> WinePrefixValues(std::string_view json) {
    std::vector<std::string> values;
    constexpr std::string_view kKey = "\"winePrefix\"";
    // This is a plain text search for the key, not a JSON parse. The key must be followed by a
    // colon and a string, and anything else, such as null, is skipped. Each search resumes after
    // the previous key.
    for (size_t pos = json.find(kKey); pos != std::string_view::npos; pos = json.find(kKey, pos)) {
        pos += kKey.size();
        pos = json.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string_view::npos || json[pos] != ':') continue;
        pos = json.find_first_not_of(" \t\r\n", pos + 1);
        if (pos == std::string_view::npos || json[pos] != '"') continue;
        std::string value;
        bool closed = false;
        for (++pos; pos < json.size(); ++pos) {
            char c = json[pos];
            if (c == '"') {
                closed = true;
                ++pos;
                break;
            }
            if (c == '\\' && pos + 1 < json.size()) {
                c = json[++pos];
                if (c == 'u') {
                    uint32_t cp = 0;
                    int digits = 0;
                    while (digits < 4 && pos + 1 < json.size() && HexDigit(json[pos + 1]) >= 0) {
                        cp = cp * 16 + static_cast<uint32_t>(HexDigit(json[++pos]));
                        ++digits;
                    }
                    AppendUtf8(value, cp);
                    continue;
                }
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
            }
            value.push_back(c);
        }
        // A string cut off by the end of the text is dropped.
        if (closed) values.push_back(std::move(value));
    }
    return values;
}

} // namespace

// Reads the text line by line. A header naming an uninstall key starts a new entry, and the value
// lines below it fill that entry until the next header.
std::vector<WineUninstallEntry> ParseWineUninstallEntries(std::string_view text) {
    std::vector<WineUninstallEntry> entries;
    bool inEntry = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Registry files may use CRLF, so the CR is dropped before parsing.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            inEntry = false;
            // "[key\\path] timestamp": the key ends at the last ']'.
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos) continue;
            // close - 1 leaves out both brackets. Headers of other keys leave inEntry false, so
            // their values are skipped.
            if (auto sub = UninstallSubkey(line.substr(1, close - 1))) {
                // The entry is added even if no Publisher or InstallLocation follows.
                entries.push_back({*sub, {}, {}});
                inEntry = true;
            }
            continue;
        }
        if (!inEntry || line.front() != '"') continue;
        size_t p = 0;
        const auto name = ReadQuoted(line, p);
        // The name must be followed directly by '=', as the file writes it.
        if (!name || p >= line.size() || line[p] != '=') continue;
        ++p;
        std::string_view rest = line.substr(p);
        // A typed string carries a tag that ends with a colon, which is skipped. So
        // "InstallLocation"=str(2):"C:\\Sim" reads like "InstallLocation"="C:\\Sim".
        if (rest.rfind("str(", 0) == 0) {
            const size_t colon = rest.find(':');
            if (colon == std::string_view::npos) continue;
            p += colon + 1;
        }
        // Non-string values, for example dword: values, are skipped.
        if (p >= line.size() || line[p] != '"') continue;
        const auto value = ReadQuoted(line, p);
        if (!value) continue;
        // A repeated value name overwrites the earlier one, so the last one in the section wins.
        if (EqualsIgnoringAsciiCase(*name, "Publisher")) entries.back().publisher = *value;
        if (EqualsIgnoringAsciiCase(*name, "InstallLocation")) entries.back().installLocation = *value;
    }
    return entries;
}

// Compares only the leading characters, so a publisher with a longer suffix still matches. A
// shorter string never matches.
bool IsSimulatorPublisher(std::string_view publisher) {
    constexpr std::string_view kPublisher = "Eagle Dynamics";
    return publisher.size() >= kPublisher.size() &&
           EqualsIgnoringAsciiCase(publisher.substr(0, kPublisher.size()), kPublisher);
}

std::optional<fs::path> MapWindowsPath(const fs::path& prefix, std::string_view windowsPath) {
    // The path must start with a drive letter and a colon, as in C:\Program Files.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return std::nullopt;
    const char letter = AsciiLower(windowsPath.substr(0, 1))[0];
    if (letter < 'a' || letter > 'z') return std::nullopt;
    std::string_view rest = windowsPath.substr(2);
    // Splits the rest on either slash. Any segment equal to .. rejects the path, so C:\a\..\b
    // gives nullopt. The <= bound also checks the final segment.
    for (size_t pos = 0; pos <= rest.size();) {
        size_t end = rest.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = rest.size();
        if (rest.substr(pos, end - pos) == "..") return std::nullopt;
        pos = end + 1;
    }
    std::error_code ec;
    const fs::path link = prefix / "dosdevices" / (std::string(1, letter) + ":");
    fs::path root;
    // A dosdevices link decides the drive's root. A relative target is taken from the dosdevices
    // folder, so ../drive_c leads to the prefix's drive_c.
    if (fs::is_symlink(link, ec)) {
        const fs::path target = fs::read_symlink(link, ec);
        if (ec) return std::nullopt;
        root = target.is_absolute() ? target : (prefix / "dosdevices" / target).lexically_normal();
    } else if (letter == 'c') {
        root = prefix / "drive_c";
    } else {
        return std::nullopt;
    }
    // The rest of the path is found below the root with ResolveIgnoringCase, since Windows paths
    // ignore case.
    return ResolveIgnoringCase(root, rest);
}

std::vector<WinePrefix> WinePrefixes(const fs::path& home, const std::vector<fs::path>& steamLibraries) {
    using enum InstallationLauncher;
    std::vector<WinePrefix> candidates;
    // Candidates are gathered without checks. The loop at the end keeps only folders that are
    // really prefixes.
    candidates.push_back({home / ".wine", Wine});
    std::error_code ec;
    // Each folder of ~/Games, and each folder one level below it, is a candidate.
    for (fs::directory_iterator it(home / "Games", ec), last; !ec && it != last; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        candidates.push_back({it->path(), Wine});
        AddChildFolders(it->path(), Wine, candidates);
    }
    // Each file in these folders is scanned as plain text for a prefix: key.
    for (const char* rel : {".config/lutris/games", ".local/share/lutris/games"}) {
        ec.clear();
        for (fs::directory_iterator it(home / rel, ec), last; !ec && it != last; it.increment(ec)) {
            const auto text = ReadFileIfPresent(it->path());
            if (!text) continue;
            // "  prefix: /path" in the game's YAML; quoted or with ~ for home.
            size_t pos = 0;
            while ((pos = text->find("prefix:", pos)) != std::string::npos) {
                const size_t lineStart =
                    text->rfind('\n', pos) == std::string::npos ? 0 : text->rfind('\n', pos) + 1;
                // A match counts only when prefix: starts its line after blanks, so a key like
                // wine_prefix: is not taken. pos moves past the seven characters of prefix: either
                // way, so the search goes on.
                const bool keyOnly = text->find_first_not_of(" \t", lineStart) == pos;
                pos += 7;
                if (!keyOnly) continue;
                size_t end = text->find('\n', pos);
                std::string value =
                    text->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
                // Blanks and quotes are trimmed at both ends, so '~/Games/sim' becomes
                // ~/Games/sim. A value made only of blanks and quotes is skipped.
                const auto b = value.find_first_not_of(" \t'\"");
                const auto e = value.find_last_not_of(" \t\r'\"");
                if (b == std::string::npos) continue;
                value = value.substr(b, e - b + 1);
                AddNamedFolder(home, value, Lutris, candidates);
            }
        }
    }
    // Bottles (Flatpak and native) keeps one prefix per bottle.
    for (const char* rel : {".var/app/com.usebottles.bottles/data/bottles/bottles", ".local/share/bottles/bottles"})
        AddChildFolders(home / rel, Bottles, candidates);
    // Heroic: its default prefix folders, and whatever prefix a game's configuration names.
    for (const char* rel : {"Games/Heroic/Prefixes", "Games/Heroic/Prefixes/default"})
        AddChildFolders(home / rel, Heroic, candidates);
    for (const char* rel :
         {".config/heroic/GamesConfig", ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig"}) {
        ec.clear();
        for (fs::directory_iterator it(home / rel, ec), last; !ec && it != last; it.increment(ec)) {
            if (it->path().extension() != ".json") continue;
            const auto text = ReadFileIfPresent(it->path());
            if (!text) continue;
            for (const auto& value : WinePrefixValues(*text))
                AddNamedFolder(home, value, Heroic, candidates);
        }
    }
    // Every compatdata entry of every library is a candidate, whatever its app.
    for (const auto& lib : steamLibraries) {
        ec.clear();
        for (fs::directory_iterator it(lib / "steamapps" / "compatdata", ec), last; !ec && it != last;
             it.increment(ec))
            candidates.push_back({it->path() / "pfx", Steam});
    }
    // Deduplication follows candidate order, so the first spelling of a real location is the one
    // kept.
    std::vector<WinePrefix> prefixes;
    std::map<fs::path, size_t> seen; // real location -> index in prefixes
    for (const auto& c : candidates) {
        std::error_code e2;
        // A folder counts as a prefix only when it holds a system.reg.
        if (!fs::is_regular_file(c.path / "system.reg", e2)) continue;
        const auto [it, fresh] = seen.emplace(RealLocation(c.path), prefixes.size());
        if (fresh)
            prefixes.push_back(c);
        else if (prefixes[it->second].launcher == Wine)
            prefixes[it->second].launcher = c.launcher;
    }
    return prefixes;
}

fs::path PrefixSavedGamesRoot(const fs::path& prefix, const std::string& userName) {
    // Each step is matched ignoring case. steamuser wins over the given user whenever that folder
    // exists.
    const fs::path users = ResolveIgnoringCase(prefix, "drive_c/users");
    if (IsDirectoryIgnoringCase(users, "steamuser"))
        return ResolveIgnoringCase(users, "steamuser/Saved Games");
    return ResolveIgnoringCase(users, userName + "/Saved Games");
}

std::optional<fs::path> PrefixOfPath(const fs::path& path) {
    // Normalising first removes . and resolves .. lexically, so the component search sees the
    // plain path.
    const fs::path normal = path.lexically_normal();
    std::vector<fs::path> parts(normal.begin(), normal.end());
    // Searches from the end, so with nested drive_c folders the innermost one decides.
    // /p/drive_c/users gives /p.
    for (size_t i = parts.size(); i-- > 0;) {
        if (EqualsIgnoringAsciiCase(Utf8FromPath(parts[i]), "drive_c")) {
            fs::path prefix;
            for (size_t k = 0; k < i; ++k)
                prefix /= parts[k];
            return prefix;
        }
    }
    // Otherwise, the first steamapps/common pair followed by at least one more folder maps to that
    // library's compatdata prefix for the simulator. So /lib/steamapps/common/Sim gives
    // /lib/steamapps/compatdata/<app>/pfx.
    for (size_t i = 0; i + 2 < parts.size(); ++i) {
        if (EqualsIgnoringAsciiCase(Utf8FromPath(parts[i]), "steamapps") &&
            EqualsIgnoringAsciiCase(Utf8FromPath(parts[i + 1]), "common")) {
            fs::path lib;
            for (size_t k = 0; k < i; ++k)
                lib /= parts[k];
            return lib / "steamapps" / "compatdata" / std::string(kSimulatorSteamAppId) / "pfx";
        }
    }
    return std::nullopt;
}

} // namespace vantrel
