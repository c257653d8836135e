#pragma once

namespace vantrel {

class ServiceRegistry;
struct ControllerEnvironment;

// Registers the program's services, one line each, in the order they start within a step.
// A new subsystem adds its service here (and, when it needs something of the machine, a
// pointer to ControllerEnvironment).
void AddStandardServices(ServiceRegistry& services, const ControllerEnvironment& environment);

}  // namespace vantrel
