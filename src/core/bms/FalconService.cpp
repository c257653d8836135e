/*
 * Stops the reader while the run check reports a process, and starts it again, if the host runs,
 * once none is reported.
 */
#include "core/bms/FalconService.h"

#include "core/contract/ServiceHost.h"

namespace vantrel {

void FalconService::OnRunCheck(ServiceHost& host, const RunCheckTick& tick) {
    if (tick.process != RunCheckTick::Process::None) {
        reader_.StopFalconReader();
    } else if (host.IsRunning()) {
        reader_.StartFalconReader();
    }
}

}  // namespace vantrel
