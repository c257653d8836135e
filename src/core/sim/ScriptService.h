#pragma once
#include "core/contract/Service.h"
#include "core/sim/ScriptInstaller.h"

namespace vantrel {

class RelayService;

// The export script at step 8: the layout and the script go into every known installation,
// hooked to the simulator server's port, and row 6 tells whether one got it. An installation
// added later gets them too, and row 6 follows.
class ScriptService final : public Service {
public:
    explicit ScriptService(RelayService& relay) : relay_(relay) {}

    std::string_view Name() const override { return "script"; }
    int Step() const override;
    void Start(ServiceHost& host) override { Install(host); }
    void OnInstallationAdded(ServiceHost& host) override { Install(host); }

    // Puts the export script into every known installation (the layouts first when `applyLayouts`)
    // and tells the presentation; true when every one has it. A failure is logged and shown in
    // row 6 with the folder and the reason; a success leaves row 6 as it is.
    bool InstallScripts(ServiceHost& host, bool applyLayouts);

private:
    void Install(ServiceHost& host);
    void ShowFailure(ServiceHost& host, const ScriptInstallResult& result);

    RelayService& relay_;
};

}  // namespace vantrel
