#pragma once
#include <filesystem>
#include <vector>

#include "core/contract/Service.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

class FolderWatch;
class RelayService;

// The export script at step 8: the layout and the script go into every known installation,
// hooked to the simulator server's port, and row 6 tells whether one got it. An installation
// added later gets them too, and row 6 follows.
//
// Other tools' installers rewrite Export.lua while the program runs (some at every start of
// theirs). The Scripts folders of the hooked installations are followed (`scripts`, when given):
// a hook that went is put back, and row 6 says so when it cannot be.
class ScriptService final : public Service {
public:
    ScriptService(RelayService& relay, FolderWatch* scripts = nullptr) : relay_(relay), scripts_(scripts) {}

    std::string_view Name() const override { return "script"; }
    int Step() const override;
    void Start(ServiceHost& host) override { Install(host); }
    void Stop(ServiceHost& host) override;
    bool OnTimer(ServiceHost& host, int id) override;
    void OnInstallationAdded(ServiceHost& host) override { Install(host); }
    void OnEndSession(ServiceHost& host) override { Stop(host); }

    // Puts the export script into every known installation (the layouts first when `applyLayouts`)
    // and tells the presentation; true when every one has it. A failure is logged and shown in
    // row 6 with the folder and the reason; a success leaves row 6 as it is.
    bool InstallScripts(ServiceHost& host, bool applyLayouts);

    // A followed Scripts folder changed: a moment later, once the writer is done, every
    // installation hooked by this run gets its hook back where it went, and row 6 and the
    // installation list tell what is then true.
    void ScriptFoldersChanged(ServiceHost& host);
    void CheckHooks(ServiceHost& host);

private:
    void Install(ServiceHost& host);
    void ShowFailure(ServiceHost& host, const ScriptInstallResult& result);
    void ShowReady(ServiceHost& host);
    void Follow(ServiceHost& host);
    void StopFollowing();

    RelayService& relay_;
    FolderWatch* scripts_;
    // The Saved Games folders this run hooked (controller thread only); empty: none followed.
    std::vector<std::filesystem::path> hookedFolders_;
    bool installed_ = false;  // the last install put the script everywhere
    bool hookLost_ = false;   // row 6 shows a hook that could not be put back
};

}  // namespace vantrel
