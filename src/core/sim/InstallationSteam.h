#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A node of Steam's text key-values format (libraryfolders.vdf, appmanifest_*.acf).
struct SteamKeyValue {
    std::string key;
    std::string value; // empty for a block
    std::vector<SteamKeyValue> children;
    bool isBlock = false;

    // First child with that key (ignoring ASCII case), or nullptr.
    const SteamKeyValue* Find(std::string_view childKey) const;
};

// Parses the text; nullopt-like empty root on malformed input (what was read up to the fault
// is kept). Nesting deeper than a fixed bound is rejected.
SteamKeyValue ParseSteamKeyValues(std::string_view text);

inline constexpr std::string_view kSimulatorSteamAppId = "223750";

// A simulator found in a Steam library.
struct SteamInstallation {
    std::filesystem::path installPath;
    std::filesystem::path prefix; // the library's compatdata/<app>/pfx
};

// The Steam installation folders a user may have below home: native, Debian package,
// Flatpak and Snap (deduplicated by their real location).
std::vector<std::filesystem::path> SteamRoots(const std::filesystem::path& home);

// Every library of the given roots (the roots themselves and those libraryfolders.vdf names).
std::vector<std::filesystem::path> SteamLibraries(const std::vector<std::filesystem::path>& roots);

// The simulator in each library whose app manifest names its folder.
std::vector<SteamInstallation> FindSteamInstallations(const std::vector<std::filesystem::path>& libraries);

} // namespace vantrel
