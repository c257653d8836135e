#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantrel::linux_platform {

// True when a Wine process of this user other than this one runs the Windows program of that
// file name (compared ignoring case). A Wine process shows the program's path as argv[0], as a
// Windows path ("C:\...\Falcon BMS.exe") or as the path it was started with
// ("./Falcon BMS.exe", with the Wine loader as its executable).
bool IsWineProgramRunning(std::string_view programName, const std::filesystem::path& procRoot = "/proc");
// The same, giving the process id of the first such process.
std::optional<int> FindWineProgram(std::string_view programName, const std::filesystem::path& procRoot = "/proc");
// True when that process id is such a process (still, or again after the id was reused).
bool IsWineProgramProcess(std::string_view programName, int pid, const std::filesystem::path& procRoot = "/proc");

} // namespace vantrel::linux_platform
