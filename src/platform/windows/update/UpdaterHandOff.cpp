/*
 * Runs the hand-off of a downloaded release. HandOffToUpdater copies the program beside itself as
 * a hidden updater and starts that copy with the install argument, the process id, the download
 * and the program path, quoted by QuotedCommandLine. The updater waits with WaitForProcessEnd,
 * then ReplaceProgramFile writes, flushes and verifies a ".new" copy before moving it over the
 * program. Failures come back as text in the error argument, built from the last system error.
 */
#include "platform/windows/update/UpdaterHandOff.h"

#include <windows.h>

#include "core/files/FileReplace.h"
#include "core/base/PathText.h"
#include "platform/windows/WideText.h"

namespace vantrel::windows_platform {
namespace {

std::string Failure(const std::string& what, const std::filesystem::path& path) {
    // Must be called right after the failing call, since GetLastError holds only the most recent
    // code.
    return what + " " + Utf8FromPath(path) + ": " + SystemErrorText(::GetLastError());
}

// One argument as the C runtime and CommandLineToArgvW read it: backslashes are doubled only
// before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    // An argument with no whitespace or quote goes in bare; an empty argument still gets quotes so
    // it is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes before a quote becomes twice the run plus one escaping backslash,
        // so the single backslash in a\"b becomes three; before any other character the run is
        // copied as it is.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::filesystem::path UpdaterPathFor(const std::filesystem::path& program) {
    return program.parent_path() / L"vantrel-updater.exe";
}

std::wstring QuotedCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty()) line += L' ';
        AppendQuoted(line, arg);
    }
    return line;
}

bool StartProgram(const std::filesystem::path& program, const std::vector<std::wstring>& args, std::string& error,
                  bool withoutConsole) {
    std::vector<std::wstring> all{program.wstring()};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring line = QuotedCommandLine(all);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const DWORD flags = withoutConsole ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    // The command line still starts with the quoted program path, because the started program
    // reads its own argv[0] from it. CreateProcessW may write into the line buffer, so a mutable
    // copy is passed. The working folder is the program's own folder.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          program.parent_path().c_str(), &startup, &process)) {
        error = Failure("cannot start", program);
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool HandOffToUpdater(const std::filesystem::path& program, unsigned long processId,
                      const std::filesystem::path& downloaded, std::string& error) {
    const std::filesystem::path updater = UpdaterPathFor(program);
    ::SetFileAttributesW(updater.c_str(), FILE_ATTRIBUTE_NORMAL);  // a hidden leftover is overwritten too
    // The updater is the program's own file copied, then hidden again once written.
    if (!CopyFileAtomically(program, updater)) {
        error = "cannot write the updater " + Utf8FromPath(updater);
        return false;
    }
    ::SetFileAttributesW(updater.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return StartProgram(updater,
                        {kInstallUpdateArgument, std::to_wstring(processId), downloaded.wstring(), program.wstring()},
                        error, true);
}

bool WaitForProcessEnd(unsigned long processId, std::chrono::milliseconds timeout) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
    // ERROR_INVALID_PARAMETER means the id names no process, which counts as ended; any other
    // failure, such as access denied, counts as still running.
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
    const DWORD result = ::WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
    ::CloseHandle(process);
    return result == WAIT_OBJECT_0;
}

bool ReplaceProgramFile(const std::filesystem::path& newFile, const std::filesystem::path& program,
                        const std::function<bool(const std::filesystem::path& copy)>& verify, std::string& error) {
    std::optional<std::string> bytes = ReadFileIfPresent(newFile);
    if (!bytes) {
        error = "cannot read " + Utf8FromPath(newFile);
        return false;
    }
    std::filesystem::path copy = program;
    // The copy sits beside the program, e.g. C:\Apps\app.exe.new, so the final move is a rename
    // within one folder.
    copy += L".new";
    auto fail = [&](const std::string& why) {
        ::DeleteFileW(copy.c_str());
        error = why;
        return false;
    };
    HANDLE out = ::CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return fail(Failure("cannot write", copy));
    DWORD written = 0;
    // A short write counts as a failure, and the flush puts the bytes on disk before verify reads
    // the copy.
    const bool ok = ::WriteFile(out, bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr) &&
                    written == bytes->size() && ::FlushFileBuffers(out);
    // Taken before CloseHandle, which could change the last error.
    const std::string writeError = ok ? std::string() : Failure("cannot write", copy);
    ::CloseHandle(out);
    if (!ok) return fail(writeError);
    if (!verify(copy)) return fail("the copy beside the program did not verify");
    if (!::MoveFileExW(copy.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(Failure("cannot replace", program));
    return true;
}

}  // namespace vantrel::windows_platform
