#pragma once
#include <string>

namespace vantrel::linux_platform {
// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
// After the file was replaced in place (an update), the path where it is installed.
std::string RunningExecutablePath();
// The path a /proc/<pid>/exe link names: the kernel adds " (deleted)" once the file it was
// started from is gone (replaced by an update); the installed path is the one without it.
std::string InstalledPathFromExeLink(const std::string& link);
}  // namespace vantrel::linux_platform
