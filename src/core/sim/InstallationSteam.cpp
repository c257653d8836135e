/*
 * Reads Steam's text key-value files and uses them to find the simulator's installs below a home
 * folder. ParseSteamKeyValues turns text into a SteamKeyValue tree through KeyValueParser, and
 * Find looks one level into that tree. Callers chain three stages: SteamRoots finds Steam folders
 * under home, SteamLibraries reads each root's libraryfolders.vdf to list every library, and
 * FindSteamInstallations reads the simulator's app manifest in each library. Roots and libraries
 * are deduplicated by RealLocation, so one folder reached through several links appears once.
 */
#include "core/sim/InstallationSteam.h"

#include "core/base/PathText.h"
#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/PathIgnoringCase.h"
#include "core/sim/SameInstallation.h"

#include <map>
#include <set>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

// Scans the children in stored order, so when a key appears twice the first one wins.
const SteamKeyValue* SteamKeyValue::Find(std::string_view childKey) const {
    for (const auto& c : children)
        if (EqualsIgnoringAsciiCase(c.key, childKey)) return &c;
    return nullptr;
}

namespace {

// Recursive reader over a view it does not own. pos_ only moves forward, so each instance parses
// its text once, and that text must outlive it.
class KeyValueParser {
public:
    explicit KeyValueParser(std::string_view text) : text_(text) {}

    // Reads entries into `into` until a closing brace (depth > 0) or the end.
    bool ParseBlock(SteamKeyValue& into, int depth) {
        // The bound stops deep nesting from recursing without limit. A block deeper than 32 levels
        // fails the whole parse.
        if (depth > kMaxDepth) return false;
        while (true) {
            std::string token;
            const Token kind = Next(token);
            // End of text is valid only at the top level, and a closing brace only inside a block.
            // So an unclosed block and a stray top-level brace both fail.
            if (kind == Token::End) return depth == 0;
            if (kind == Token::Close) return depth > 0;
            if (kind != Token::String) return false;
            SteamKeyValue node;
            node.key = std::move(token);
            std::string value;
            const Token valueKind = Next(value);
            if (valueKind == Token::String) {
                node.value = std::move(value);
                into.children.push_back(std::move(node));
            } else if (valueKind == Token::Open) {
                node.isBlock = true;
                // The child is kept even when its block fails, so a partial parse still holds
                // everything read up to the fault.
                const bool ok = ParseBlock(node, depth + 1);
                into.children.push_back(std::move(node));
                if (!ok) return false;
            } else {
                return false;
            }
        }
    }

private:
    static constexpr int kMaxDepth = 32;
    enum class Token { String, Open, Close, End, Bad };

    // Skips blanks and // comments, then returns one token. String contents are appended to out,
    // which callers pass empty.
    Token Next(std::string& out) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
        if (pos_ >= text_.size()) return Token::End;
        const char c = text_[pos_++];
        if (c == '{') return Token::Open;
        if (c == '}') return Token::Close;
        if (c == '"') {
            while (pos_ < text_.size() && text_[pos_] != '"') {
                char ch = text_[pos_++];
                if (ch == '\\' && pos_ < text_.size()) {
                    const char esc = text_[pos_++];
                    ch = esc == 'n' ? '\n' : esc == 't' ? '\t' : esc;
                }
                out.push_back(ch);
            }
            // A quote left open to the end of the text gives Bad, which ParseBlock treats as a
            // failure.
            if (pos_ >= text_.size()) return Token::Bad;
            ++pos_;
            return Token::String;
        }
        // Unquoted token (older files write some values bare).
        out.push_back(c);
        // A bare token runs until a blank, brace or quote. Unlike a quoted string, it keeps
        // backslashes and // as they are.
        while (pos_ < text_.size()) {
            const char ch = text_[pos_];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '{' || ch == '}' || ch == '"')
                break;
            out.push_back(ch);
            ++pos_;
        }
        return Token::String;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// A folder name taken from a manifest must stay a single name inside the library.
bool IsPlainFolderName(const std::string& name) {
    // The separator set is given an explicit length of 3, so the NUL character is part of the set
    // instead of ending the literal. For example "Sim" passes, while "a/b", ".." and an empty name
    // fail.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

} // namespace

SteamKeyValue ParseSteamKeyValues(std::string_view text) {
    SteamKeyValue root;
    root.isBlock = true;
    // The parser's result is ignored, so malformed input still yields the root with whatever was
    // read before the fault.
    KeyValueParser(text).ParseBlock(root, 0);
    return root;
}

std::vector<fs::path> SteamRoots(const fs::path& home) {
    // Order decides which spelling of a root is kept. The links come last, so a real folder found
    // earlier wins over a link to it.
    static const char* const kCandidates[] = {
        ".local/share/Steam",
        ".steam/debian-installation",
        ".var/app/com.valvesoftware.Steam/.local/share/Steam",
        ".var/app/com.valvesoftware.Steam/data/Steam",
        "snap/steam/common/.local/share/Steam",
        "snap/steam/common/.steam/steam",
        // Links Steam keeps to its real folder; a root of their own only on older set-ups.
        ".steam/steam",
        ".steam/root",
    };
    std::vector<fs::path> roots;
    std::set<fs::path> seen;
    for (const char* rel : kCandidates) {
        const fs::path p = home / rel;
        std::error_code ec;
        // Only folders holding steamapps count as roots. Errors such as a missing folder just skip
        // the candidate.
        if (!fs::is_directory(p / "steamapps", ec)) continue;
        if (seen.insert(RealLocation(p)).second) roots.push_back(p);
    }
    return roots;
}

std::vector<fs::path> SteamLibraries(const std::vector<fs::path>& roots) {
    std::vector<fs::path> libraries;
    std::map<fs::path, size_t> seen; // real location -> index in libraries
    // Steam's library file names each library as Steam shows it to the pilot; that spelling
    // wins over the link a root was reached through.
    auto add = [&](const fs::path& p, bool named) {
        std::error_code ec;
        if (p.empty() || !fs::is_directory(p / "steamapps", ec)) return;
        // emplace fails for a real location already seen, and then a path named by the library
        // file replaces the earlier spelling. For example, a root reached as ~/.steam/steam whose
        // file names ~/.local/share/Steam ends up listed under the latter.
        const auto [it, fresh] = seen.emplace(RealLocation(p), libraries.size());
        if (fresh)
            libraries.push_back(p);
        else if (named)
            libraries[it->second] = p;
    };
    for (const auto& root : roots) {
        // Each root is a library itself. It is added before the libraries its file names, so it
        // keeps its place in the list.
        add(root, false);
        // Both file locations are read. Libraries they share merge through the same real-location
        // map.
        for (const char* rel : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            const auto text = ReadFileIfPresent(root / rel);
            if (!text) continue;
            const SteamKeyValue doc = ParseSteamKeyValues(*text);
            const SteamKeyValue* folders = doc.Find("libraryfolders");
            if (!folders) continue;
            for (const auto& entry : folders->children) {
                // Block entries give their library in a "path" child. Blocks without one are
                // skipped.
                if (entry.isBlock) {
                    if (const auto* path = entry.Find("path")) add(PathFromUtf8(path->value), true);
                } else if (!entry.value.empty() && entry.value.front() == '/') {
                    add(PathFromUtf8(entry.value), true); // older form: "1" "/path/to/library"
                }
            }
        }
    }
    return libraries;
}

std::vector<SteamInstallation> FindSteamInstallations(const std::vector<fs::path>& libraries) {
    std::vector<SteamInstallation> found;
    const std::string manifestName = "appmanifest_" + std::string(kSimulatorSteamAppId) + ".acf";
    for (const auto& lib : libraries) {
        // The manifest and the install folder are both matched ignoring case. A library without
        // the manifest is skipped.
        const auto text = ReadFileIfPresent(ResolveIgnoringCase(lib, "steamapps/" + manifestName));
        if (!text) continue;
        const SteamKeyValue doc = ParseSteamKeyValues(*text);
        const SteamKeyValue* state = doc.Find("AppState");
        const SteamKeyValue* dir = state ? state->Find("installdir") : nullptr;
        // installdir must be one plain folder name, so the manifest cannot point the install path
        // outside steamapps/common.
        if (!dir || !IsPlainFolderName(dir->value)) continue;
        SteamInstallation inst;
        inst.installPath = ResolveIgnoringCase(lib, "steamapps/common/" + dir->value);
        // The prefix path is only built, not checked, so it may not exist.
        inst.prefix = lib / "steamapps" / "compatdata" / std::string(kSimulatorSteamAppId) / "pfx";
        found.push_back(std::move(inst));
    }
    return found;
}

} // namespace vantrel
