#pragma once
#include "core/cockpit/IndicationList.h"

#include <cstdint>

namespace vantrel {

// The aircraft an indication list belongs to, judged by the names of its first elements for the
// given display number; 0 when no signature matches or the list is empty. Thread-safe.
int IdentifyPlane(const IndicationList& list, int deviceNumber);

} // namespace vantrel
