#include "core/serial/IcpService.h"

#include "core/app/ServiceHost.h"
#include "core/app/SupervisionIds.h"

namespace vantrel {

int IcpService::Step() const { return timer_id::kSerial; }

void IcpService::Start(ServiceHost& host) {
    host.SetStatusRow(status_row::kIcp, status_image::kNotAvailable, "ICP", host.Text(StringId::NotAvailable), "...");
}

}  // namespace vantrel
