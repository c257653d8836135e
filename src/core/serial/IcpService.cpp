#include "core/serial/IcpService.h"

#include "core/app/AppSettings.h"
#include "core/app/ServiceHost.h"
#include "core/app/SupervisionIds.h"
#include "core/serial/IcpConnection.h"

namespace vantrel {

int IcpService::Step() const { return timer_id::kSerial; }

void IcpService::Start(ServiceHost& host) {
    if (connection_ == nullptr) {
        host.SetStatusRow(status_row::kIcp, status_image::kNotAvailable, "ICP", host.Text(StringId::NotAvailable), "...");
        return;
    }
    // A re-run of the sequence (a language change) reports the connected port again.
    if (connection_->Connected()) {
        host.SetStatusRow(status_row::kIcp, status_image::kSuccess, "ICP", host.Text(StringId::StandBy),
                          connection_->Setting());
        return;
    }
    connection_->SetSetting(host.Settings().Serial());
    connection_->StartupStep();
}

void IcpService::Stop(ServiceHost&) {
    if (connection_ != nullptr) connection_->Disconnect();
}

}  // namespace vantrel
