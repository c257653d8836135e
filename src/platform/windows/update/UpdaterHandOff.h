#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

// The updater is the program itself, run from a copy: "vantrel-updater.exe" beside the program
// (hidden; the next start removes it), started as
//   vantrel-updater.exe --install-update <pid> "<downloaded file>" "<program>"
// so that the program file is free to be replaced once the program has ended.
constexpr const wchar_t* kInstallUpdateArgument = L"--install-update";
std::filesystem::path UpdaterPathFor(const std::filesystem::path& program);

// The hand-off at the program's exit: writes the copy and starts it without a console window.
bool HandOffToUpdater(const std::filesystem::path& program, unsigned long processId,
                      const std::filesystem::path& downloaded, std::string& error);

// One command line from its arguments, quoted as CommandLineToArgvW reads them back.
std::wstring QuotedCommandLine(const std::vector<std::wstring>& args);

// Waits until the process has ended; true when it did (or was already gone) within the time.
bool WaitForProcessEnd(unsigned long processId, std::chrono::milliseconds timeout);

// Replaces the program file by the new one in one step: the new bytes are written to a file
// beside the program, flushed, checked with verify (on that copy), then moved over the program
// with MoveFileExW (write-through). The new file takes the program folder's access rules, not the
// private download folder's. The old file stays when anything fails.
bool ReplaceProgramFile(const std::filesystem::path& newFile, const std::filesystem::path& program,
                        const std::function<bool(const std::filesystem::path& copy)>& verify, std::string& error);

// Starts a program in a console of its own (which it hides when it shows its icon), not waiting.
bool StartProgram(const std::filesystem::path& program, const std::vector<std::wstring>& args, std::string& error,
                  bool withoutConsole = false);

}  // namespace vantrel::windows_platform
