#include "core/devices/JoystickService.h"

#include "core/app/ServiceHost.h"
#include "core/app/SupervisionIds.h"

namespace vantrel {

int JoystickService::Step() const { return timer_id::kJoystick; }

void JoystickService::Start(ServiceHost& host) {
    host.SetStatusRow(status_row::kJoystick, status_image::kNotAvailable, "vJoy", host.Text(StringId::NotAvailable),
                      "...");
}

}  // namespace vantrel
