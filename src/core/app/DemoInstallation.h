#pragma once
#include <filesystem>

namespace vantrel {

// A simulator installation laid out the way a Steam library with a Proton prefix holds one,
// under a home folder of its own: what the demo flies, so that nothing of the user's is touched.
struct DemoInstallation {
    std::filesystem::path home;         // give this to installation discovery as the home folder
    std::filesystem::path installPath;  // .../steamapps/common/DCSWorld
    std::filesystem::path savedGames;   // .../pfx/drive_c/users/steamuser/Saved Games/DCS

    // Lays the tree out below home (created when missing); false when a file could not be written.
    static bool Create(const std::filesystem::path& home, DemoInstallation& out);
};

}  // namespace vantrel
