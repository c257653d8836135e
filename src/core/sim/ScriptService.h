#pragma once
#include "core/app/Service.h"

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
    // and tells the presentation; true when one has it. Row 6 is left as it is.
    bool InstallScripts(ServiceHost& host, bool applyLayouts);

private:
    void Install(ServiceHost& host);

    RelayService& relay_;
};

}  // namespace vantrel
