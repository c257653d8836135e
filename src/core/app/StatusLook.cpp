#include "core/app/StatusLook.h"

#include "core/contract/SupervisionIds.h"

namespace vantrel {

StatusLook LookOfStatusRow(int row, int image, bool standBy) {
    if (image == status_image::kSuccess) return StatusLook::Success;
    if (image == status_image::kUpdating) return StatusLook::Updating;
    if (standBy) return StatusLook::Waiting;
    switch (row) {
    case status_row::kAdapters:         // no adapter: no client can find the program
    case status_row::kSimulatorServer:  // the script has nowhere to send
    case status_row::kClientServer:     // no client can connect
    case status_row::kScript:           // no Saved Games folder took the script
        return StatusLook::Failed;
    default:
        return StatusLook::Idle;
    }
}

}  // namespace vantrel
