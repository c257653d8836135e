#include "core/devices/JoystickService.h"

#include <cstdio>

#include "core/contract/ServiceHost.h"
#include "core/contract/SupervisionIds.h"

namespace vantrel {

int JoystickService::Step() const { return timer_id::kJoystick; }

void JoystickService::Start(ServiceHost& host) {
    host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                      "...");
    ready_ = joystick_ && joystick_->vJoyEnabled();
    if (ready_) {
        std::string text = host.Text(StringId::JoystickReady);
        if (auto name = joystick_->GetvJoyManufacturerString()) {
            char formatted[256];
            std::snprintf(formatted, sizeof formatted, host.Text(StringId::JoystickReadyWithMaker).c_str(), name->c_str());
            text = formatted;
        }
        host.SetStatusRow(status_row::kJoystick, status_image::kSuccess, "vJoy", host.Text(StringId::StandBy), text);
    } else if (joystick_) {
        host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                          host.Text(StringId::JoystickAccessHint));
    }
}

}  // namespace vantrel
