/*
 * Builds and edits simulator Lua files for a layout. MonitorSetupLines turns the layout's frame
 * rectangles and custom export items into a monitor setup script, which WriteMonitorSetup saves
 * through CLuaScript. The other functions edit the simulator's own scripts in place, keeping their
 * line ends: they comment the right MDI viewport lines in or out, rewrite the knee-board entry of
 * update_screenspace_diplacement, and restore that file from its backup. IsProgramEditOf compares
 * two texts after bringing the program's edits to one fixed form, so a restore happens only when
 * the live file differs from the backup by those edits alone.
 */
#include "core/sim/MonitorSetup.h"
#include "core/base/PathText.h"

#include "core/layout/CustomItemRules.h"
#include "core/layout/LayoutGeometry.h"
#include "core/base/Text.h"
#include "core/files/FileReplace.h"
#include "core/sim/InstallationChecks.h"
#include "core/sim/LuaScript.h"
#include "core/sim/OptionsPatcher.h"

#include <cstdio>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {

std::string Printf(const char* format, double value) {
    char buffer[128];
    // "%.f" prints a whole number, so 519.6 becomes "520"; anything longer than 127 characters is
    // cut off.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Screen rectangle relative to the resolution rectangle's truncated top-left corner.
struct Relative {
    float dx;
    float dy;
    // For example, with the resolution's left edge at 1920, a viewport from 2000 to 3000 becomes
    // 80 to 1080.
    RectF operator()(const RectF& r) const { return {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy}; }
};

void AddBlock(std::vector<std::string>& out, const std::string& name, const std::string& title, float x,
              float y, float width, float height) {
    // Writes a commented banner, then a `name = { x; y; width; height }` table with each number
    // rounded by Printf.
    out.emplace_back();
    out.emplace_back("--/////////////////");
    out.emplace_back("-- " + title);
    out.emplace_back("--/////////////////");
    out.emplace_back();
    out.emplace_back(name + " =");
    out.emplace_back("{");
    out.emplace_back(Printf("    x = %.f;", x));
    out.emplace_back(Printf("    y = %.f;", y));
    out.emplace_back(Printf("    width = %.f;", width));
    out.emplace_back(Printf("    height = %.f;", height));
    out.emplace_back("}");
}

void AddBlock(std::vector<std::string>& out, const std::string& name, const std::string& title,
              const RectF& r) {
    AddBlock(out, name, title, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Takes the first enabled item of that name out of the list; its rectangle replaces `r`.
bool TakeOverride(std::vector<CustomExportItem>& items, std::string_view name, const Relative& rel,
                  RectF& r) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->enabled && EqualsIgnoringAsciiCase(it->name, name)) {
            // The item's rectangle is in screen coordinates and is shifted by the same corner as
            // the frames.
            r = rel(it->rect);
            // Erased so that the later loop over the remaining items does not write this block a
            // second time.
            items.erase(it);
            return true;
        }
    }
    return false;
}

bool HasEnabledItem(const Layout& layout, std::string_view name) {
    for (const auto& item : layout.items)
        if (item.enabled && EqualsIgnoringAsciiCase(item.name, name)) return true;
    return false;
}

} // namespace

std::vector<std::string> MonitorSetupLines(Layout& layout, const InstallationLog& log) {
    const FramePositions& f = layout.frames;
    // Every rectangle is written relative to the truncated top-left corner of the resolution
    // rectangle.
    const Relative rel{static_cast<float>(TruncateToInt(f.screenResolution.left)),
                       static_cast<float>(TruncateToInt(f.screenResolution.top))};
    const RectF viewport = rel(f.screenViewport);
    const RectF mfcd1 = rel(MfcdRect(f.screenMfcd, 1));
    const RectF mfcd2 = rel(MfcdRect(f.screenMfcd, 2));
    const float vw = viewport.right - viewport.left;
    const float vh = viewport.bottom - viewport.top;

    std::vector<std::string> lines = {
        "_  = function(p) return p; end;",
        "name = _('Sondrel');",
        "Description = 'One monitor configuration'",
        "Viewports =",
        "{",
        "     Center =",
        "     {",
        Printf("          x = %.f;", viewport.left),
        Printf("          y = %.f;", viewport.top),
        Printf("          width = %.f;", vw),
        Printf("          height = %.f;", vh),
        "          viewDx = 0;",
        "          viewDy = 0;",
        Printf("          aspect = %.f", vw) + Printf("/%.f;", vh),
        "     }",
        "}",
        "",
        "UIMainView = Viewports.Center",
        "",
    };

    // A copy, because TakeOverride erases items from it while layout.items stays as it was.
    std::vector<CustomExportItem> items = layout.items;
    // Side effect on the caller's layout: defaults are reset here, then cleared to 0 for each
    // display that a custom item overrides.
    layout.defaults = DefaultViewportFlags{};
    std::vector<std::string> displays;
    std::vector<std::string> helicopter;
    if (layout.options.useMfcd1) {
        RectF r = mfcd1;
        if (TakeOverride(items, "LEFT_MFCD", rel, r)) layout.defaults.leftMfcd = 0;
        AddBlock(displays, "LEFT_MFCD", "COMMON MFCD-LEFT", r);
        // This block takes 0.866 of the left display's width at full height, so 600 wide gives
        // "520"; the block below takes full width and 0.616 of the height.
        AddBlock(helicopter, "ABRIS", "BLACK SHARK - ABRIS", r.left, r.top, (r.right - r.left) * 0.866f,
                 r.bottom - r.top);
    }
    if (layout.options.useMfcd2) {
        RectF r = mfcd2;
        if (TakeOverride(items, "CENTER_MFCD", rel, r)) layout.defaults.centerMfcd = 0;
        AddBlock(displays, "CENTER_MFCD", "COMMON MFCD-CENTER", r);
        AddBlock(helicopter, "Shkval", "BLACK SHARK - Shkval", r.left, r.top, r.right - r.left,
                 (r.bottom - r.top) * 0.616f);
        // Starts again from the unchanged mfcd2, since r may now hold the centre override.
        r = mfcd2;
        if (TakeOverride(items, "RIGHT_MFCD", rel, r)) layout.defaults.rightMfcd = 0;
        AddBlock(displays, "RIGHT_MFCD", "COMMON MFCD-RIGHT", r);
    }
    // The helicopter blocks come before the display blocks, and any remaining custom items follow.
    lines.insert(lines.end(), helicopter.begin(), helicopter.end());
    lines.insert(lines.end(), displays.begin(), displays.end());
    for (const auto& item : items) {
        if (!item.enabled) continue;
        // Items whose names IsMonitorSetupName rejects are logged and left out instead of being
        // written.
        if (!IsMonitorSetupName(item.name)) {
            LogLine(log, "Custom export item left out of the monitor setup (not a valid name): " + item.name);
            continue;
        }
        AddBlock(lines, item.name, "COMMON MFCD-RIGHT", rel(item.rect));
    }
    return lines;
}

bool WriteMonitorSetup(InstallationEntry& entry, const InstallationLog& log) {
    CLuaScript script;
    for (const auto& line : MonitorSetupLines(entry.layout, log))
        script.AppendLine("%s", line.c_str());
    // Folders are made only inside a folder known to be the simulator's installation.
    if (!IsValidInstallPath(entry.installPath)) {
        LogLine(log, "Monitor setup not written: not an installation: " + Utf8FromPath(entry.installPath));
        return false;
    }
    std::error_code ec;
    // The error is not checked here; a failure to create the folder shows up as a failed Save.
    fs::create_directories(entry.monitorSetupPath.parent_path(), ec);
    if (!script.Save(entry.monitorSetupPath)) {
        LogLine(log, "Could not write " + Utf8FromPath(entry.monitorSetupPath));
        return false;
    }
    return true;
}

namespace {
// The line's text after its leading white space.
size_t Indent(const std::string& line) {
    // This is the index of the first character that is not a space or tab; a blank line gives its
    // length, so inserting there appends.
    const size_t i = line.find_first_not_of(" \t");
    return i == std::string::npos ? line.size() : i;
}

// These are matched through FindLine's normalised comparison, so the file's spacing, letter case,
// quotes and slashes do not matter.
constexpr const char* kMdiDofile = "dofile(LockOn_Options.common_script_path..\"ViewportHandling.lua\")";
constexpr const char* kMdiFind = "try_find_assigned_viewport(\"RIGHT_MFCD\")";
// Defined by the file that kMdiDofile loads: it goes and comes back with that line.
constexpr const char* kMdiDisplacement = "update_screenspace_diplacement(1, false, 0)";

// Comments the right MDI viewport lines out, or back in; true when a line changed. The first
// two lines must both be there; the displacement call follows them where the file has it.
bool EditMdiLines(CLuaScript& script, bool exportRight) {
    // When exporting, the commented form is searched for so it can be uncommented; otherwise the
    // live form is searched for so it can be commented out.
    const std::string prefix = exportRight ? "--" : "";
    auto* a = script.FindLine(prefix + kMdiDofile, false);
    auto* b = script.FindLine(prefix + kMdiFind, false);
    // Unless both of the first two lines are found, nothing is changed.
    if (!a || !b) return false;
    auto* c = script.FindLine(prefix + kMdiDisplacement, false);
    for (auto* line : {a, b, c}) {
        if (line == nullptr) continue;
        std::string text = *line;
        if (exportRight) {
            // The comment marker follows any indentation; removing the line's first two
            // characters would cut into an indented line instead.
            const size_t at = text.find("--", Indent(text));
            if (at != std::string::npos) text.erase(at, 2);
        } else {
            // After the indentation, so that the commented line still matches the commented
            // form above (a tab between "--" and the call would not) and can be restored.
            text.insert(Indent(text), "--");
        }
        script.SetLineText(line, text);
    }
    return true;
}

// Rewrites the knee-board entry of update_screenspace_diplacement as one line; false (nothing
// changed) when the function or its entry is not found.
bool EditKneeboardLines(CLuaScript& script, int x, int y, int width, int height) {
    // The key has no space because the comparison is on normalised text, which drops the space in
    // "function update_screenspace_diplacement".
    const int f = script.FindLineContaining(0, "functionupdate_screenspace_diplacement");
    if (f < 0) return false;
    const int n = script.FindLineContaining(f + 1, "function");
    const int v = script.FindLineContaining(f + 1, "dedicated_viewport");
    // The next line containing "function" ends the body; an entry found after it belongs to
    // another function and is refused.
    if (v < 0 || (n != -1 && v > n)) return false;
    std::string text = *script.LineAt(static_cast<size_t>(v));
    size_t continuation = 0;
    // Following lines are joined until one contains '}', so an entry split over several lines is
    // read whole; the joined lines are counted for removal.
    while (text.find('}') == std::string::npos &&
           static_cast<size_t>(v) + continuation + 1 < script.LineCount()) {
        ++continuation;
        text += *script.LineAt(static_cast<size_t>(v) + continuation);
    }
    std::string compact;
    for (char ch : text)
        if (ch != '\t' && ch != '\r' && ch != '\n' && ch != ' ') compact.push_back(ch);
    const size_t open = compact.find('{');
    const size_t close = compact.find('}');
    // Refuses braces in the wrong order or more than 255 characters between them.
    if (open == std::string::npos || close == std::string::npos || close < open || close - open - 1 > 255)
        return false;
    int pieces = 0;
    const std::string inner = compact.substr(open + 1, close - open - 1);
    // Counts the non-empty comma-separated pieces: "1,2,3,4" gives 4, while "1,,2" gives 2 and is
    // refused.
    for (size_t pos = 0; pos <= inner.size();) {
        size_t end = inner.find(',', pos);
        if (end == std::string::npos) end = inner.size();
        if (end > pos) ++pieces;
        pos = end + 1;
    }
    if (pieces < 4) return false;
    // Removing at v + 1 each time deletes the continuation lines in turn, because each removal
    // moves the next one up.
    for (size_t i = 0; i < continuation; ++i)
        script.RemoveLineAt(static_cast<size_t>(v) + 1);
    char line[160];
    std::snprintf(line, sizeof line, "\tdedicated_viewport = { %d, %d, %d, %d}", x, y, width, height);
    script.SetLineText(script.LineAt(static_cast<size_t>(v)), line);
    return true;
}

// A cockpit script with every edit this program makes brought to one fixed form.
std::string WithProgramEditsNeutral(std::string_view bytes) {
    CLuaScript script;
    // Line ends are kept, so two texts differ only where the program's edits differ.
    script.LoadTextKeepingLineEnds(bytes);
    for (const char* key : {kMdiDofile, kMdiFind, kMdiDisplacement}) {
        for (auto* line : {script.FindLine(key, false), script.FindLine(std::string("--") + key, false)})
            if (line != nullptr) script.SetLineText(line, CLuaScript::Normalise(key));
    }
    // The knee-board entry is rewritten with zeros, so any coordinates compare equal.
    EditKneeboardLines(script, 0, 0, 0, 0);
    return script.Text();
}

void PatchMdiFile(const fs::path& path, bool exportRight, const InstallationLog& log) {
    CLuaScript script;
    // A missing file or missing lines leave the file untouched and log nothing; only a failed Save
    // is logged.
    if (!script.LoadKeepingLineEnds(path)) return;
    if (!EditMdiLines(script, exportRight)) return;
    if (!script.Save()) LogLine(log, "Could not write " + Utf8FromPath(path));
}
} // namespace

bool IsProgramEditOf(std::string_view original, std::string_view live) {
    // Equal bytes are accepted first without loading either text.
    return original == live || WithProgramEditsNeutral(original) == WithProgramEditsNeutral(live);
}

void PatchRightMdiScript(const InstallationEntry& entry, const InstallationLog& log) {
    const SimulatorFiles files = SimulatorFilesOf(entry);
    // The right display is exported when an enabled item is named RIGHT_MFCD in any letter case.
    const bool exportRight = HasEnabledItem(entry.layout, "RIGHT_MFCD");
    PatchMdiFile(files.mdiRightInit, exportRight, log);
    PatchMdiFile(files.mdiRightViewportCfg, exportRight, log);
}

bool WriteKneeboardViewport(const InstallationEntry& entry, int x, int y, int width, int height,
                            const InstallationLog& log) {
    const fs::path path = SimulatorFilesOf(entry).viewportHandling;
    CLuaScript script;
    // Loading with line ends kept means Save rewrites only the changed entry.
    if (!script.LoadKeepingLineEnds(path)) return false;
    if (!EditKneeboardLines(script, x, y, width, height)) {
        LogLine(log, "No knee-board viewport entry found in " + Utf8FromPath(path));
        return false;
    }
    if (!script.Save()) {
        LogLine(log, "Could not write " + Utf8FromPath(path));
        return false;
    }
    return true;
}

KneeboardValues KneeboardViewportOf(const Layout& layout) {
    const RectF& res = layout.frames.screenResolution;
    const Relative rel{static_cast<float>(TruncateToInt(res.left)),
                       static_cast<float>(TruncateToInt(res.top))};
    // The knee-board is shifted by the same truncated resolution corner as the monitor setup, then
    // each value is converted by TruncateToInt.
    const RectF k = rel(layout.options.screenKneeboard);
    return {TruncateToInt(k.left), TruncateToInt(k.top), TruncateToInt(k.Width()), TruncateToInt(k.Height())};
}

void RestoreViewportHandling(const InstallationEntry& entry) {
    const fs::path live = SimulatorFilesOf(entry).viewportHandling;
    const auto original = ReadFileIfPresent(BackupPath(live));
    const auto current = ReadFileIfPresent(live);
    // A file the simulator's updater replaced meanwhile is not the program's to take back.
    if (original && (!current || IsProgramEditOf(*original, *current))) WriteFileAtomically(live, *original);
}

} // namespace vantrel
