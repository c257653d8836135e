#include "core/app/StandardServices.h"

#include "core/app/CVantrelController.h"
#include "core/app/ServiceRegistry.h"
#include "core/devices/JoystickService.h"
#include "core/firewall/FirewallService.h"
#include "core/serial/IcpService.h"

namespace vantrel {

void AddStandardServices(ServiceRegistry& services, const ControllerEnvironment& environment) {
    services.Add(std::make_unique<FirewallService>(environment.firewall));
    services.Add(std::make_unique<JoystickService>());
    services.Add(std::make_unique<IcpService>());
}

}  // namespace vantrel
