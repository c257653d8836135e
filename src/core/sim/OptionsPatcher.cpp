/*
 * Manages the simulator files the program patches during a run: options.lua in Saved Games and
 * three cockpit scripts under the installation, found ignoring letter case. SimulatorFilesOf names
 * them. BackupSimulatorFiles copies each one to a ".org" beside it before patching.
 * RestoreSimulatorFiles writes those copies back and deletes them, first keeping a patched
 * options.lua as ".dcs", which TakeLastRunOptions copies back at the next run. The ".org" files
 * are the state these calls share, and FinishInterruptedRun uses them to finish a killed run's
 * restore before new backups are made.
 */
#include "core/sim/OptionsPatcher.h"
#include "core/base/PathText.h"

#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/InstallationChecks.h"
#include "core/sim/LuaScriptOption.h"
#include "core/sim/MonitorSetup.h"
#include "core/sim/OptionsTemplate.h"
#include "core/sim/PathIgnoringCase.h"
#include "core/sim/ScriptInstaller.h"

#include <cmath>
#include <cstdio>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {
constexpr const char* kMdiFolder =
    "Mods/aircraft/FA-18C/Cockpit/Scripts/Multipurpose_Display_Group/MDI_IP1556A/indicator/";

// Formats one double through snprintf into a 64-byte buffer; longer output is cut to 63 characters
// rather than overflowing.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Uses the error_code overload, so a path that cannot be examined counts as absent instead of
// throwing.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Rejects NaN, infinity, zero and negative extents; an empty resolution rectangle fails here.
bool UsableExtent(double extent) {
    return std::isfinite(extent) && extent > 0.0;
}
} // namespace

SimulatorFiles SimulatorFilesOf(const InstallationEntry& entry) {
    SimulatorFiles f;
    f.options = entry.optionsPath;
    // The base installPath is used as given; each component below it takes the spelling found on
    // disk.
    f.mdiRightInit = ResolveIgnoringCase(entry.installPath, std::string(kMdiFolder) + "MDI_right_init.lua");
    f.mdiRightViewportCfg =
        ResolveIgnoringCase(entry.installPath, std::string(kMdiFolder) + "MDI_right_viewport_cfg.lua");
    f.viewportHandling =
        ResolveIgnoringCase(entry.installPath, "Scripts/Aircrafts/_Common/Cockpit/ViewportHandling.lua");
    return f;
}

// Appends to the whole file name, so options.lua becomes options.lua.org; the extension is not
// replaced.
fs::path BackupPath(const fs::path& live) {
    fs::path p = live;
    p += ".org";
    return p;
}

fs::path LastRunOptionsPath(const fs::path& options) {
    fs::path p = options;
    p += ".dcs";
    return p;
}

void BackupSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    // All() returns pointers into `files`, so comparing `live` with &files.options picks out the
    // options entry by address.
    for (const fs::path* live : files.All()) {
        const fs::path backup = BackupPath(*live);
        // A file that is missing gets no backup, so the restore later has nothing to put back for
        // it.
        if (!Exists(*live)) continue;
        if (Exists(backup)) {
            // A cockpit script that is neither the backup nor the program's edit of it was put
            // there by the simulator's updater during this run: that is the file to give back.
            if (live == &files.options) continue;
            const auto original = ReadFileIfPresent(backup);
            const auto current = ReadFileIfPresent(*live);
            // If either read fails, or the live script equals the backup or is only the program's
            // edit of it, the existing backup stays: the first backup of the run is the one
            // restored.
            if (!original || !current || *current == *original || IsProgramEditOf(*original, *current)) continue;
            LogLine(log, "The simulator replaced " + live->string() + " during the run: backed up its new version");
        }
        // Reached when no backup exists yet, or when the updater replaced a cockpit script; in
        // that case the new version overwrites the older backup.
        if (!CopyFileAtomically(*live, backup)) LogLine(log, "Could not back up " + live->string());
    }
}

void RestoreSimulatorFiles(const InstallationEntry& entry, const InstallationLog& log) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    for (const fs::path* live : files.All()) {
        const fs::path backup = BackupPath(*live);
        // No backup means this file was never patched, or its restore already finished.
        const auto original = ReadFileIfPresent(backup);
        if (!original) continue;
        const auto current = ReadFileIfPresent(*live);
        // For options.lua, after the optional ".dcs" copy, control falls through to the restore
        // below.
        if (live == &files.options) {
            // Only a patched file is worth keeping for the next run; one that is still the
            // user's (the patch never happened) leaves the last run's options in place.
            if (current && *current != *original && !WriteFileAtomically(LastRunOptionsPath(*live), *current))
                LogLine(log, "Could not keep the options of this run: " + live->string());
        } else if (current && !IsProgramEditOf(*original, *current)) {
            // A cockpit script the updater replaced is kept: the stale backup is dropped and
            // `continue` skips the write-back. If the live file cannot be read, the condition is
            // false and the backup is written back.
            std::error_code ec;
            fs::remove(backup, ec);
            LogLine(log, "Kept the simulator's new " + live->string() + " and dropped its outdated backup");
            continue;
        }
        // The backup is deleted only after a successful write, so a failed restore leaves it for
        // FinishInterruptedRun to retry on the next run.
        if (WriteFileAtomically(*live, *original)) {
            std::error_code ec;
            fs::remove(backup, ec);
        } else {
            LogLine(log, "Could not restore " + live->string());
        }
    }
}

// Temporary files are cleared in every folder before anything is restored, so that no leftover
// from a cut-off write remains.
void FinishInterruptedRun(const InstallationEntry& entry, const InstallationLog& log) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    bool leftovers = false;
    for (const fs::path* live : files.All()) {
        RemoveStaleTempFiles(live->parent_path());
        // Short-circuits once a backup is found, but the loop still cleans every folder.
        leftovers = leftovers || Exists(BackupPath(*live));
    }
    RemoveStaleTempFiles(entry.monitorSetupPath.parent_path());
    for (std::string_view folder : {kScriptsFolder, kOwnScriptFolder})
        RemoveStaleTempFiles(ResolveIgnoringCase(entry.SavedGamesFolder(), folder));
    // No backup left means the last run ended normally, so there is nothing to restore.
    if (!leftovers) return;
    LogLine(log, "Finishing the restore of a run that did not end: " + Utf8FromPath(entry.SavedGamesFolder()));
    RestoreSimulatorFiles(entry, log);
}

void TakeLastRunOptions(const InstallationEntry& entry, const InstallationLog& log) {
    const fs::path lastRun = LastRunOptionsPath(entry.optionsPath);
    // With no ".dcs" (first run, or no run has patched yet), options.lua stays as it is.
    if (Exists(lastRun) && !CopyFileAtomically(lastRun, entry.optionsPath))
        LogLine(log, "Could not bring back the options of the last run: " + Utf8FromPath(lastRun));
}

void PatchOptions(const InstallationEntry& entry, const RectF& resolution, const InstallationLog& log) {
    const fs::path& options = entry.optionsPath;
    CLuaScriptOption script;
    if (!script.LoadBuffer(options)) {
        LogLine(log, "options.lua not patched (missing or not understood): " + Utf8FromPath(options));
        return;
    }
    constexpr std::string_view kGraphics = "[\"graphics\"]";
    std::string setup;
    // Normalises the current setting: lower case, quotes removed, then trimmed below. For example
    // `"Sondrel.Mon" ` becomes sondrel.mon and is not rewritten.
    for (char c : AsciiLower(script.GetValue(kGraphics, "[\"multiMonitorSetup\"]")))
        if (c != '"') setup.push_back(c);
    const auto first = setup.find_first_not_of(" \t");
    // Trims spaces and tabs at both ends; an all-blank value becomes empty.
    setup = first == std::string::npos ? "" : setup.substr(first, setup.find_last_not_of(" \t") - first + 1);
    // Written only when it differs, as a quoted Lua string.
    if (setup != "sondrel.mon") script.SetValue("\"sondrel.mon\"", kGraphics, "[\"multiMonitorSetup\"]");

    const double width = resolution.Width();
    const double height = resolution.Height();
    if (UsableExtent(width) && UsableExtent(height)) {
        // "%.f" rounds to a whole number, so 1920.4 is written as 1920. "%f" gives six decimals,
        // so 3840 / 1080 is written as 3.555556.
        script.SetValue(Format("%.f", width), kGraphics, "[\"width\"]");
        script.SetValue(Format("%.f", height), kGraphics, "[\"height\"]");
        script.SetValue(Format("%f", width / height), kGraphics, "[\"aspect\"]");
    } else {
        // No monitor was known when the layout was made: writing 0 x 0 and a NaN aspect would
        // leave the simulator unable to open its window.
        LogLine(log, "Window size left unchanged in " + Utf8FromPath(options) + ": the layout has no resolution");
    }
    // Windowed mode is set even when the size was left unchanged.
    script.SetValue("false", kGraphics, "[\"fullScreen\"]");
    // The file is saved once, after all edits.
    if (!script.SaveBuffer(options)) LogLine(log, "Could not write " + Utf8FromPath(options));
}

// Writes the template over the ".org", not the live file. BackupSimulatorFiles never replaces an
// existing options backup, so the template is what RestoreSimulatorFiles puts back at the end of
// the run.
bool ResetOptionsToTemplate(const InstallationEntry& entry) {
    if (!IsValidSavedGamesFolder(entry.SavedGamesFolder())) return false;
    return WriteFileAtomically(BackupPath(entry.optionsPath), OptionsTemplate());
}

} // namespace vantrel
