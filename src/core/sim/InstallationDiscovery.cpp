/*
 * Builds the installation list once and keeps it in a deque, so references stay valid as manual
 * entries are appended. DiscoverInstallations collects candidates in this order: the registry
 * callback, Steam libraries, the uninstall entries in each Wine prefix's system.reg, and the
 * stored manual paths. Invalid folders are dropped, and registry, Wine and manual candidates also
 * skip folders already listed. AppendEntry turns each candidate into an entry with its Saved Games
 * root, derived paths and loaded layout. AddManualInstallation appends one entry at a time and
 * records it in settings for later runs.
 */
#include "core/sim/InstallationDiscovery.h"

#include "core/layout/LayoutFile.h"
#include "core/layout/LayoutGeometry.h"
#include "core/base/PathText.h"
#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/InstallationChecks.h"
#include "core/sim/InstallationSteam.h"
#include "core/sim/InstallationWine.h"
#include "core/sim/SameInstallation.h"

#include <chrono>
#include <cstdlib>

namespace vantrel {
namespace fs = std::filesystem;

DiscoveryEnvironment DiscoveryEnvironment::FromProcess() {
    DiscoveryEnvironment env;
    if (const char* home = std::getenv("HOME")) env.home = home;
    // USER wins, and LOGNAME is used only when USER is unset. An unset HOME leaves home empty.
    if (const char* user = std::getenv("USER"))
        env.userName = user;
    else if (const char* logname = std::getenv("LOGNAME"))
        env.userName = logname;
    // now reads the system clock on each call and returns whole seconds.
    env.now = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
    };
    return env;
}

CDCSFrameAndPosition::CDCSFrameAndPosition(std::vector<MonitorInfo> monitors, SettingsStore& settings,
                                           DiscoveryEnvironment env, InstallationLog log)
    : monitors_(std::move(monitors)), settings_(settings), env_(std::move(env)), log_(std::move(log)) {
    // Each monitor's index becomes its position in the given vector, replacing any index it came
    // with.
    for (size_t i = 0; i < monitors_.size(); ++i)
        monitors_[i].index = static_cast<int>(i);
}

void CDCSFrameAndPosition::GatherSteam(std::vector<Candidate>& out, const std::vector<fs::path>& libraries) {
    for (const auto& inst : FindSteamInstallations(libraries)) {
        // Only validity is checked here; an unusable folder is logged and skipped.
        if (!IsValidInstallPath(inst.installPath)) {
            LogLine(log_, "Steam library entry without a usable installation: " + Utf8FromPath(inst.installPath));
            continue;
        }
        out.push_back({inst.installPath, kSourceSteam, inst.prefix, InstallationLauncher::Steam});
    }
}

void CDCSFrameAndPosition::GatherWine(std::vector<Candidate>& out, const std::vector<fs::path>& libraries) {
    for (const auto& [prefix, launcher] : WinePrefixes(env_.home, libraries)) {
        const auto text = ReadFileIfPresent(prefix / "system.reg");
        if (!text) continue;
        for (const auto& e : ParseWineUninstallEntries(*text)) {
            if (!IsSimulatorPublisher(e.publisher)) continue;
            const auto mapped = MapWindowsPath(prefix, StripInstallLocation(e.installLocation));
            if (!mapped || !IsValidInstallPath(*mapped)) continue;
            // The uninstall subkey decides the source: one starting with "Steam App", in any
            // letter case, is Steam, and anything else is standalone.
            const int32_t source =
                (e.subkey.size() >= 9 && EqualsIgnoringAsciiCase(e.subkey.substr(0, 9), "Steam App"))
                    ? kSourceSteam
                    : kSourceStandalone;
            // The same folder may also be a Steam library's: list it once.
            bool known = false;
            for (const auto& c : out)
                known = known || SameInstallation(c.installPath, *mapped);
            if (known) continue;
            out.push_back({*mapped, source, prefix, launcher});
        }
    }
}

void CDCSFrameAndPosition::GatherManual(std::vector<Candidate>& out) {
    std::vector<std::string> stale;
    for (const auto& [name, data] : settings_.Values(kManualPathSection)) {
        const fs::path path = PathFromUtf8(StripInstallLocation(data));
        // A stored path that is no longer a valid install folder, or that matches a candidate
        // found earlier, is marked stale.
        if (!IsValidInstallPath(path)) {
            stale.push_back(name);
            continue;
        }
        bool duplicate = false;
        for (const auto& c : out)
            duplicate = duplicate || SameInstallation(c.installPath, path);
        if (duplicate) {
            stale.push_back(name);
            continue;
        }
        std::optional<fs::path> prefix;
        // An empty stored prefix counts as unknown, the same as a missing one.
        if (auto stored = settings_.ReadString(kManualPrefixSection, name); stored && !stored->empty())
            prefix = PathFromUtf8(*stored);
        out.push_back({path, kSourceManual, prefix, InstallationLauncher::Manual});
    }
    // Removal waits until the walk over the section's values is done. The log line reads the path
    // before it is removed, and the prefix stored under the same name goes too.
    for (const auto& name : stale) {
        LogLine(log_,
                "Manual installation path removed: " + settings_.ReadString(kManualPathSection, name, ""));
        settings_.Remove(kManualPathSection, name);
        settings_.Remove(kManualPrefixSection, name);
    }
}

InstallationEntry& CDCSFrameAndPosition::AppendEntry(const Candidate& c) {
    InstallationEntry e;
    e.installPath = c.installPath;
    e.variantFolder = ReadVariantFolder(c.installPath);
    // On Windows every entry shares the user's Saved Games. Elsewhere the root lies in a Wine
    // prefix: the candidate's own, else the one its folder lies in, else ~/.wine.
    if (env_.nativeSavedGames) {
        e.savedGamesRoot = *env_.nativeSavedGames;
    } else {
        fs::path prefix = c.prefix ? *c.prefix : PrefixOfPath(c.installPath).value_or(env_.home / ".wine");
        e.savedGamesRoot = PrefixSavedGamesRoot(prefix, env_.userName);
    }
    e.source = c.source;
    e.hooked = 0;
    e.launcher = c.launcher;
    // Paths must be derived before the layout is loaded, since LoadLayoutFile reads
    // layoutFilePath.
    DeriveInstallationPaths(e);
    e.layout = LoadLayoutFile(e.layoutFilePath);
    ApplyLayoutDefaults(e.layout, monitors_);
    entries_.push_back(std::move(e));
    return entries_.back();
}

int CDCSFrameAndPosition::DiscoverInstallations(bool discover) {
    // Once the list is filled it is never rediscovered, so repeated calls keep the same entries
    // and addresses.
    if (!entries_.empty()) return InstallationCount();
    if (!discover) return 0;
    const auto libraries = SteamLibraries(SteamRoots(env_.home));
    std::vector<Candidate> candidates;
    if (env_.registryInstallations) {
        for (const auto& path : env_.registryInstallations()) {
            bool duplicate = false;
            for (const auto& c : candidates)
                duplicate = duplicate || SameInstallation(c.installPath, path);
            if (!duplicate && IsValidInstallPath(path))
                candidates.push_back({path, kSourceStandalone, std::nullopt, InstallationLauncher::Manual});
        }
    }
    GatherSteam(candidates, libraries);
    GatherWine(candidates, libraries);
    GatherManual(candidates);
    // Entries are appended in candidate order, which is the order SelectorTiles shows them in.
    for (const auto& c : candidates) {
        const auto& e = AppendEntry(c);
        LogLine(log_, std::string("Installation (") + SourceCaption(e.source) +
                          "): " + Utf8FromPath(e.installPath) + ", Saved Games " + Utf8FromPath(e.SavedGamesFolder()));
    }
    return InstallationCount();
}

bool CDCSFrameAndPosition::AddManualInstallation(const fs::path& executable,
                                                 const std::optional<fs::path>& prefix) {
    // Split as text: a Windows path names its folders with backslashes on Linux too.
    const std::string executablePath = Utf8FromPath(executable);
    // For X:\Games\Sim\bin\run.exe, the first cut gives the bin folder X:\Games\Sim\bin and the
    // second gives the install path X:\Games\Sim.
    const size_t file = executablePath.find_last_of("/\\");
    if (file == std::string::npos) return false;
    const std::string binFolder = executablePath.substr(0, file);
    const size_t bin = binFolder.find_last_of("/\\");
    if (bin == std::string::npos) return false;
    const fs::path installPath = PathFromUtf8(binFolder.substr(0, bin));
    for (const auto& e : entries_)
        if (SameInstallation(e.installPath, installPath)) return false;
    // The process's own prefix wins; else the prefix the folder lies in (drive_c, a Steam
    // library); ~/.wine only when neither is known.
    const std::optional<fs::path> knownPrefix = prefix ? prefix : PrefixOfPath(installPath);
    AppendEntry({installPath, kSourceManual, knownPrefix, InstallationLauncher::Manual});

    // Values are named by the time of adding; two additions within one second must not
    // overwrite each other.
    uint64_t stamp = env_.now ? env_.now() : 0;
    std::string name;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // If name 5000 is taken, 5001 is tried, and so on. Values are cut to 32 bits, and with no
        // clock the names start at 0.
        name = std::to_string(static_cast<uint32_t>(stamp + static_cast<uint64_t>(attempt)));
        if (!settings_.ReadString(kManualPathSection, name)) break;
    }
    settings_.WriteString(kManualPathSection, name, Utf8FromPath(installPath));
    // The prefix is stored under the same name, so GatherManual can pair it with the path on the
    // next run.
    if (knownPrefix) settings_.WriteString(kManualPrefixSection, name, Utf8FromPath(*knownPrefix));
    LogLine(log_, "Manual installation added: " + Utf8FromPath(installPath));
    return true;
}

std::vector<InstallationSelectorTile> CDCSFrameAndPosition::SelectorTiles() const {
    std::vector<InstallationSelectorTile> tiles;
    for (const auto& e : entries_)
        tiles.push_back({SourceCaption(e.source), e.variantFolder, Utf8FromPath(e.installPath)});
    return tiles;
}

} // namespace vantrel
