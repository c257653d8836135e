#pragma once
#include <string>

namespace vantrel::linux_platform {
// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string RunningExecutablePath();
}  // namespace vantrel::linux_platform
