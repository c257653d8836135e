#pragma once
#include "core/platform/DisplayTopology.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The X server's monitors as RandR reports them. Every call opens its own connection, so an
// object can be used from any thread; without a reachable display there are no monitors.
class XRandrDisplayTopology : public DisplayTopology {
public:
    // An empty name means $DISPLAY.
    explicit XRandrDisplayTopology(std::string displayName = {});

    std::vector<MonitorInfo> EnumerateMonitors() const override;

    // The friendly name from the EDID of the monitor's first output, by the monitor's device name.
    std::optional<std::string> LookUpMonitorName(const std::string& deviceName) const;

private:
    std::string displayName_;
};

// Desktop scale in percent from the X resources text ("Xft.dpi: 120" gives 125); 100 when the
// resource is missing or not a sensible number.
int ScalePercentFromResources(std::string_view resources);

} // namespace vantrel
