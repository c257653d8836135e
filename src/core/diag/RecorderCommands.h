#pragma once
#include <string>

namespace vantrel {

// "dcsworld,2,0,2,7,1,<device>,1,<1|0>": the script exports one indication device, or stops.
std::string FormatExportDevice(int device, bool on);
// "dcsworld,2,0,2,7,1,0,1,2": the script stops exporting every indication device.
std::string FormatExportNoDevice();

} // namespace vantrel
