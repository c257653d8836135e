#pragma once
#include "TestSupport.h"
#include "core/sim/ScriptInstaller.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel::test {

// One datagram from the export script, split into its header fields and payload.
struct ScriptMessage {
    int stype = 0, dtype = 0, plane = 0, device = 0, size = 0;
    std::string data;
    std::string raw;
};

// A fixture Saved Games folder with the export script installed and hooked by the installer,
// flown by tools/cockpit-sim in lock-step, and a UDP server on loopback standing in for the
// program. Frames run only when the test steps them.
class CockpitSimRun {
public:
    CockpitSimRun();
    ~CockpitSimRun();
    CockpitSimRun(const CockpitSimRun&) = delete;
    CockpitSimRun& operator=(const CockpitSimRun&) = delete;

    static bool Available();

    const std::filesystem::path& SavedGames() const { return target_.savedGamesFolder; }
    // Starts cockpit-sim on the current Export.lua; false when it does not come up.
    bool Start(const std::vector<std::string>& extraArgs = {});
    // Sends one control command and returns its answer ("" on time-out).
    std::string Control(const std::string& command);
    // Runs `frames` frames and returns every datagram the script sent meanwhile.
    std::vector<ScriptMessage> Step(int frames);
    // Sends a command to the script's socket (known once the script has sent something).
    bool SendToScript(const std::string& text);
    bool KnowsScript() const { return scriptPort_ != 0; }
    int ScriptPort() const { return scriptPort_; }
    // Closes the stand-in server: the script's sends then fail (the port refuses them).
    void CloseServer();
    std::string Log() const;

private:
    std::vector<ScriptMessage> Drain();

    TempDir dir_;
    ScriptTarget target_;
    int server_ = -1;
    int control_ = -1;
    int controlPort_ = 0;
    int scriptPort_ = 0;
    pid_t child_ = -1;
};

} // namespace vantrel::test
