#pragma once
#include "core/platform/MonitorInfo.h"
#include "core/platform/SettingsStore.h"
#include "core/sim/InstallationEntry.h"
#include "core/sim/InstallationLog.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// What discovery needs from the process: every root hangs off the home folder, so a test can
// point it at a fixture tree.
struct DiscoveryEnvironment {
    DiscoveryEnvironment() = default;
    DiscoveryEnvironment(std::filesystem::path home_, std::string userName_, std::function<uint64_t()> now_)
        : home(std::move(home_)), userName(std::move(userName_)), now(std::move(now_)) {}

    std::filesystem::path home;
    std::string userName;
    // Seconds since 1970-01-01 UTC; names the manual-path settings.
    std::function<uint64_t()> now;
    // Windows itself: the user's Saved Games folder, where every installation keeps its files (no
    // prefix is involved), and the installation folders the registry names. Unset on Linux.
    std::optional<std::filesystem::path> nativeSavedGames;
    std::function<std::vector<std::filesystem::path>()> registryInstallations;

    // HOME and USER (or LOGNAME) of this process and the system clock.
    static DiscoveryEnvironment FromProcess();
};

// One tile of the installation selector, in list order.
struct InstallationSelectorTile {
    std::string caption;       // "Steam", "Manual" or "DCS World"
    std::string variantFolder; // first detail line
    std::string installPath;   // second detail line
};

// The machine's monitors and its simulator installations.
class CDCSFrameAndPosition {
public:
    static constexpr const char* kManualPathSection = "ManualPath";
    // The Wine prefix of a manual path, under the same value name, where it was known.
    static constexpr const char* kManualPrefixSection = "ManualPrefix";

    CDCSFrameAndPosition(std::vector<MonitorInfo> monitors, SettingsStore& settings, DiscoveryEnvironment env,
                         InstallationLog log = {});

    const std::vector<MonitorInfo>& Monitors() const { return monitors_; }

    // With an empty list: discovers when `discover` is true, else returns 0. With a filled
    // list: its size.
    int DiscoverInstallations(bool discover);

    // Entries keep their address for the life of the object (manual additions append).
    InstallationEntry& GetInstallation(int index) { return entries_.at(static_cast<size_t>(index)); }
    const InstallationEntry& GetInstallation(int index) const {
        return entries_.at(static_cast<size_t>(index));
    }
    int InstallationCount() const { return static_cast<int>(entries_.size()); }

    // Adds the installation whose bin folder holds the given executable; false when the path
    // has no two folder levels or the installation is already listed. `prefix` is the Wine
    // prefix the simulator runs in, when known (its Saved Games are there).
    bool AddManualInstallation(const std::filesystem::path& executable,
                               const std::optional<std::filesystem::path>& prefix = std::nullopt);

    std::vector<InstallationSelectorTile> SelectorTiles() const;

private:
    struct Candidate {
        std::filesystem::path installPath;
        int32_t source;
        std::optional<std::filesystem::path> prefix;
        InstallationLauncher launcher;
    };
    void GatherSteam(std::vector<Candidate>& out, const std::vector<std::filesystem::path>& libraries);
    void GatherWine(std::vector<Candidate>& out, const std::vector<std::filesystem::path>& libraries);
    void GatherManual(std::vector<Candidate>& out);
    InstallationEntry& AppendEntry(const Candidate& c);

    std::vector<MonitorInfo> monitors_;
    SettingsStore& settings_;
    DiscoveryEnvironment env_;
    InstallationLog log_;
    std::deque<InstallationEntry> entries_;
};

} // namespace vantrel
