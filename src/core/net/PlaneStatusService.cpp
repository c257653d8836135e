/*
 * Writes the aircraft status row through a task posted to the host's timers, so the row changes on
 * the thread that runs those tasks.
 */
#include "core/net/PlaneStatusService.h"

#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"
#include "core/net/RelayService.h"
#include "core/platform/Scheduler.h"
#include "core/protocol/PlaneNames.h"
#include "core/protocol/ProtocolCodes.h"

namespace vantrel {

void PlaneStatusService::OnPlaneChanged(ServiceHost& host, std::int64_t aircraft) {
    // known comes from the aircraft reported here, while the name shown is read from the relay
    // when the task runs.
    Post(host, IsKnownAircraft(aircraft));
}

void PlaneStatusService::OnLanguageChanged(ServiceHost& host) {
    // Only once the sequence has made the row.
    const std::int64_t aircraft = relay_.CurrentAircraft();
    // A language change treats aircraft 1 to 7 as known.
    if (host.StatusRowCount() > status_row::kPlane) Post(host, aircraft >= 1 && aircraft <= 7);
}

void PlaneStatusService::Post(ServiceHost& host, bool known) {
    host.Timers().Post([this, &host, known] {
        // A task that runs after the host has stopped writes nothing. host is captured by
        // reference, so it must outlive the posted task.
        if (!host.IsRunning()) return;
        const std::int64_t aircraft = relay_.CurrentAircraft();
        host.SetStatusRow(status_row::kPlane, known ? status_image::kSuccess : status_image::kNotAvailable,
                          host.Text(StringId::PlaneItem), host.Text(known ? StringId::Success : StringId::NotAvailable),
                          std::string(PlaneDisplayName(static_cast<std::uint32_t>(aircraft))));
    });
}

}  // namespace vantrel
