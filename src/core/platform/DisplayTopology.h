#pragma once
#include "core/platform/MonitorInfo.h"

#include <vector>

namespace vantrel {

// The machine's display monitors in the system's enumeration order. Without a display the
// list is empty, and layouts then keep empty rectangles.
class DisplayTopology {
public:
    virtual ~DisplayTopology() = default;
    virtual std::vector<MonitorInfo> EnumerateMonitors() const = 0;
};

} // namespace vantrel
