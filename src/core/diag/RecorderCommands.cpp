/*
 * Builds the two command strings that switch the script's export of indication devices on or off.
 */
#include "core/diag/RecorderCommands.h"

namespace vantrel {

std::string FormatExportDevice(int device, bool on) {
    return "dcsworld,2,0,2,7,1," + std::to_string(device) + (on ? ",1,1" : ",1,0");
}

std::string FormatExportNoDevice() {
    return "dcsworld,2,0,2,7,1,0,1,2";
}

} // namespace vantrel
