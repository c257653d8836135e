/*
 * Builds a throwaway simulator tree below a chosen home folder: a library manifest, a stub
 * executable, a prefix registry file, and Saved Games files including an options file, plus empty
 * folders. Create fills the three paths of out first and then writes each file through WriteText,
 * which makes any missing parent folders.
 */
#include "core/app/DemoInstallation.h"

#include <fstream>

namespace vantrel {

namespace {
// Parent folders are made first, and errors there are ignored because a failure shows up when the
// stream opens or writes. Binary mode keeps each "\n" exactly as written, with no CR added on
// Windows.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A small options file as the simulator writes one; the program backs it up and patches it.
constexpr const char* kOptions =
    "options = {\n"
    "\t[\"graphics\"] = {\n"
    "\t\t[\"aspect\"] = 1.7777777777778,\n"
    "\t\t[\"fullScreen\"] = false,\n"
    "\t\t[\"height\"] = 1080,\n"
    "\t\t[\"multiMonitorSetup\"] = \"1camera\",\n"
    "\t\t[\"width\"] = 1920,\n"
    "\t},\n"
    "}\n";
}  // namespace

bool DemoInstallation::Create(const std::filesystem::path& homeFolder, DemoInstallation& out) {
    // The paths are set before any write, so out holds them even when Create returns false.
    out.home = homeFolder;
    std::filesystem::path library = homeFolder / ".local/share/Steam";
    out.installPath = library / "steamapps/common/DCSWorld";
    std::filesystem::path prefix = library / "steamapps/compatdata/223750/pfx";
    out.savedGames = prefix / "drive_c/users/steamuser/Saved Games/DCS";
    // The && chain stops at the first failed write, so no later file is written after one fails;
    // the folders below are still created.
    bool ok = WriteText(library / "steamapps/appmanifest_223750.acf",
                        "\"AppState\"\n{\n\t\"appid\"\t\t\"223750\"\n\t\"installdir\"\t\t\"DCSWorld\"\n}\n") &&
              WriteText(out.installPath / "bin/DCS.exe", "MZ") &&
              WriteText(prefix / "system.reg", "WINE REGISTRY Version 2\n") &&
              WriteText(out.savedGames / "Config/options.lua", kOptions) &&
              WriteText(out.savedGames / "Scripts/Export.lua", "-- Export.lua of the demo pilot\n");
    // Errors in folder creation are swallowed here and never change the result.
    std::error_code ec;
    for (const char* sub : {"Config/MonitorSetup"}) std::filesystem::create_directories(out.installPath / sub, ec);
    for (const char* sub : {"Logs", "Missions"}) std::filesystem::create_directories(out.savedGames / sub, ec);
    return ok;
}

}  // namespace vantrel
