/*
 * Wires the ICP connection to the rest of the program. Each dependency the connection needs is a
 * lambda over the host, the relay or the Falcon mirror. Start and Stop drive the connection from
 * the controller's step sequence. A port that fails to open becomes localized status-row text,
 * plus a warning that is logged only when the text changes.
 */
#include "core/serial/IcpService.h"

#include <algorithm>

#include "core/contract/AppSettings.h"
#include "core/contract/ServiceHost.h"
#include "core/contract/StringTable.h"
#include "core/contract/SupervisionIds.h"
#include "core/bms/FalconMirror.h"
#include "core/net/RelayService.h"

namespace vantrel {

std::string OpenFailureText(const ServiceHost& host, const std::string& port, const SerialOpenFailure& why) {
    using Kind = SerialOpenFailure::Kind;
    // Each known failure kind picks its own text; Other, and any kind that leaves the switch,
    // falls through to the generic text with the platform's detail.
    switch (why.kind) {
    case Kind::NotFound:
        return FillIn(host.Text(StringId::SerialPortNotFound), {port});
    case Kind::NoPermission:
        // Without a group name, the generic text is used with a fixed reason; with one, the group
        // fills both the second and the third places of the template.
        if (why.group.empty()) return FillIn(host.Text(StringId::SerialPortOpenFailed), {port, "permission denied"});
        return FillIn(host.Text(StringId::SerialPortNoPermission), {port, why.group, why.group});
    case Kind::Busy:
        return FillIn(host.Text(StringId::SerialPortBusy), {port});
    case Kind::InvalidName:
        return FillIn(host.Text(StringId::SerialPortInvalidName), {port});
    case Kind::Other:
        break;
    }
    return FillIn(host.Text(StringId::SerialPortOpenFailed), {port, why.detail});
}

IcpService::IcpService(SerialDevices* devices, KeyInjector* keys, RelayService& relay, const FalconMirror& mirror,
                       ServiceHost& host) {
    IcpConnection::Dependencies icp;
    icp.devices = devices;
    icp.keys = keys;
    // These lambdas hold references to host, relay and mirror, so those objects must outlive the
    // connection.
    icp.running = [&host] { return host.IsRunning(); };
    icp.currentPlane = [&relay] { return relay.CurrentAircraft(); };
    icp.dedScreen = [&relay] {
        // One copy under the page's lock: the rows of one request never mix two pages.
        CduScreen page = relay.Relay().Page().Snapshot();
        DedScreen ded;
        // Copies the first ded.cells.size() cells of the page in order; the page must hold at
        // least that many.
        std::copy_n(page.cells.begin(), ded.cells.size(), ded.cells.begin());
        return ded;
    };
    icp.bmsLine = [&mirror](int n) -> std::optional<BmsDedLine> {
        // An out-of-range line or an empty mirror gives nullopt, which MakeIcpLine shows as a
        // blank line.
        if (n < 0 || n >= static_cast<int>(FalconMirror::kLines) || !mirror.HasContent()) return std::nullopt;
        // A whole snapshot of the mirror, so the line's text and marks come from one DED state.
        const FalconMirror::Buffer snapshot = mirror.Snapshot();
        // Line n starts n * kLineLength bytes into both the text region and the marks region of
        // the snapshot.
        const std::size_t row = static_cast<std::size_t>(n) * FalconMirror::kLineLength;
        BmsDedLine line;
        std::copy_n(snapshot.begin() + static_cast<std::ptrdiff_t>(FalconMirror::kTextOffset + row), line.text.size(),
                    line.text.begin());
        std::copy_n(snapshot.begin() + static_cast<std::ptrdiff_t>(FalconMirror::kMarksOffset + row),
                    line.marks.size(), line.marks.begin());
        return line;
    };
    icp.sendToSimulator = [&relay](std::string_view text) { return relay.SendToScript(text); };
    icp.showRow = [&host](bool standBy, const std::string& detail) {
        host.SetStatusRow(status_row::kIcp, standBy ? status_image::kSuccess : status_image::kNotAvailable, "ICP",
                          host.Text(standBy ? StringId::StandBy : StringId::NotAvailable), detail);
    };
    icp.openFailed = [this, &host](const std::string& port, const SerialOpenFailure& why) {
        const std::string text = OpenFailureText(host, port, why);
        host.SetStatusRow(status_row::kIcp, status_image::kNotAvailable, "ICP", host.Text(StringId::NotAvailable),
                          text);
        // Devices coming and going retry the port: the same failure is logged once.
        if (text != lastFailure_) host.LoggerFor("icp").Warning(text);
        // Stored on every failure, so if a different failure comes in between, the earlier text is
        // logged again when it returns.
        lastFailure_ = text;
    };
    icp.saveSetting = [&host](const std::string& value) { host.Settings().SetSerial(value); };
    connection_ = std::make_unique<IcpConnection>(std::move(icp));
}

IcpService::~IcpService() = default;

int IcpService::Step() const { return timer_id::kSerial; }

void IcpService::Start(ServiceHost& host) {
    // A re-run of the sequence (a language change) reports the connected port again.
    if (connection_->Connected()) {
        host.SetStatusRow(status_row::kIcp, status_image::kSuccess, "ICP", host.Text(StringId::StandBy),
                          connection_->Setting());
        return;
    }
    // The setting is loaded before StartupStep, which reads it to decide whether to connect.
    connection_->SetSetting(host.Settings().Serial());
    connection_->StartupStep();
}

void IcpService::Stop(ServiceHost&) { connection_->Disconnect(); }

}  // namespace vantrel
