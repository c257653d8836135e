/*
 * Gives an entry its derived paths, each resolved against what is on disk while ignoring letter
 * case, and maps source codes to the captions the lists show.
 */
#include "core/sim/InstallationEntry.h"

#include "core/sim/PathIgnoringCase.h"

namespace vantrel {

std::filesystem::path InstallationEntry::SavedGamesFolder() const {
    return ResolveIgnoringCase(savedGamesRoot, variantFolder);
}

const char* SourceCaption(int32_t source) {
    switch (source) {
    case kSourceSteam:
        return "Steam";
    case kSourceManual:
        return "Manual";
    // Any value other than Steam or Manual, the standalone code included, shows as the standalone
    // caption.
    default:
        return "DCS World";
    }
}

void DeriveInstallationPaths(InstallationEntry& e) {
    e.executablePath = ResolveIgnoringCase(e.installPath, "bin/DCS.exe");
    e.optionsPath = ResolveIgnoringCase(e.savedGamesRoot, e.variantFolder + "/Config/options.lua");
    e.monitorSetupPath = ResolveIgnoringCase(e.installPath, "Config/MonitorSetup/Sondrel.Mon.lua");
    e.layoutFilePath = ResolveIgnoringCase(e.installPath, "Config/MonitorSetup/Sondrel.Mon.dat");
}

} // namespace vantrel
