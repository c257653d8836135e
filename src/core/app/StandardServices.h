#pragma once
#include <atomic>

namespace vantrel {

class FalconMirror;
class RelayEvents;
class ServiceHost;
class ServiceRegistry;
struct ControllerEnvironment;

// Registers the program's services, one line each, in the order they start within a step.
// A new subsystem adds its service here (and, when it needs something of the machine, a
// pointer to ControllerEnvironment). The relay's events go to `events`; the Falcon BMS DED is
// mirrored into `mirror`. `running` is the host's running flag, which the relay's socket
// callbacks read too.
void AddStandardServices(ServiceRegistry& services, const ControllerEnvironment& environment, ServiceHost& host,
                         std::atomic<bool>& running, RelayEvents& events, FalconMirror& mirror);

}  // namespace vantrel
