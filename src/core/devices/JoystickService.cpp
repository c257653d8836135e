/*
 * Decides at startup whether client messages may reach the virtual joystick and fills its status
 * row. Start first shows the placeholder row, then stores readiness in the atomic flag, and
 * finally overwrites the row with the driver's problem, a no-device or all-held note, or the ready
 * text. Formatted fills the table's printf texts at any length.
 */
#include "core/devices/JoystickService.h"

#include <cstdio>

#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"

namespace vantrel {

namespace {

// A table text with its conversions filled, however long the result.
template <typename... Args>
std::string Formatted(const std::string& format, Args... args) {
    // With a null buffer and size zero, snprintf only reports the length it would write, without
    // the terminator; if the held-device text yields "1 (process 4321)", size is 16, the buffer 17
    // bytes, and the result is trimmed back to 16.
    const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
    // An encoding error (negative) and an empty result both give an empty string.
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), args...);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// "1 (process 4321), 3": the devices another program holds.
std::string HeldList(ServiceHost& host, const std::vector<JoystickDevices::Held>& held) {
    std::string list;
    for (const auto& h : held) {
        if (!list.empty()) list += ", ";
        // Process id 0 means the driver did not name the owner, so only the device number is
        // listed.
        list += h.process != 0 ? Formatted(host.Text(StringId::JoystickHeldDevice), h.device, h.process)
                               : std::to_string(h.device);
    }
    return list;
}

std::string ProblemText(ServiceHost& host, const JoystickProblem& problem) {
    switch (problem.kind) {
    case JoystickProblem::Kind::NotInstalled:
        return host.Text(StringId::JoystickNotInstalled);
    case JoystickProblem::Kind::Disabled:
        return host.Text(StringId::JoystickDisabled);
    case JoystickProblem::Kind::LibraryUnusable:
        return Formatted(host.Text(StringId::JoystickLibraryUnusable), problem.detail.c_str());
    case JoystickProblem::Kind::NoAccess:
        break;
    }
    // NoAccess, and any kind outside the enumerators, ends here with the access hint.
    return host.Text(StringId::JoystickAccessHint);
}

} // namespace

int JoystickService::Step() const { return timer_id::kJoystick; }

void JoystickService::Start(ServiceHost& host) {
    host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                      "...");
    // Without an adapter the flag stays false and the row keeps the placeholder set just above.
    ready_ = joystick_ && joystick_->vJoyEnabled();
    if (!joystick_) return;
    if (!ready_) {
        host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                          ProblemText(host, joystick_->WhyNotEnabled()));
        return;
    }
    // Ready stays set where no device can be taken now: the driver answers each message, and a
    // device another program lets go of is taken then.
    const std::optional<JoystickDevices> devices = joystick_->Devices();
    // No device list means devices are made on first use, which counts as usable and falls through
    // to the ready text.
    if (devices && devices->usable.empty()) {
        const std::string text = devices->held.empty()
                                     ? host.Text(StringId::JoystickNoDevice)
                                     : Formatted(host.Text(StringId::JoystickAllHeld), HeldList(host, devices->held).c_str());
        host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                          text);
        return;
    }
    std::string text = host.Text(StringId::JoystickReady);
    if (auto name = joystick_->GetvJoyManufacturerString())
        text = Formatted(host.Text(StringId::JoystickReadyWithMaker), name->c_str());
    if (devices && !devices->held.empty())
        text += " " + Formatted(host.Text(StringId::JoystickSomeHeld), HeldList(host, devices->held).c_str());
    host.SetStatusRow(status_row::kJoystick, status_image::kSuccess, "vJoy", host.Text(StringId::StandBy), text);
}

}  // namespace vantrel
