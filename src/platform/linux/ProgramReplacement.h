#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::linux_platform {

// Whether this user can replace the program file: write it and make files in its folder (a
// program a package manager installed under /usr cannot be updated this way).
bool CanReplaceProgram(const std::string& programPath);

// Waits until the process has ended; true when it did (or was already gone) within the time.
bool WaitForProcessEnd(int pid, std::chrono::milliseconds timeout);

// Replaces the program file by the new one in one step: the new bytes are copied into a
// temporary file in the program's folder, synced, checked with verify (on that copy, which
// nobody else can change any more), given the old file's permissions and renamed over it. A
// symbolic link is followed to the file it names. The old file stays when anything fails.
bool ReplaceProgramFile(const std::string& newFile, const std::string& programPath,
                        const std::function<bool(const std::string& copy)>& verify, std::string& error);

// Starts a program in a session of its own with standard input and output on /dev/null, and
// does not wait for it.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string& error);

}  // namespace vantrel::linux_platform
