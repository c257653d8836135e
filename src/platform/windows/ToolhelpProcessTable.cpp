/*
 * Lists the running processes from one toolhelp snapshot, with their names converted to UTF-8, and
 * looks up one process's full image path by id. Any failure gives an empty list or an empty path
 * instead of an error.
 */
#include "platform/windows/ToolhelpProcessTable.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <tlhelp32.h>

namespace vantrel::windows_platform {

std::vector<ProcessEntry> ToolhelpProcessTable::List() const {
    std::vector<ProcessEntry> out;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W entry{};
    // dwSize must be set before Process32FirstW. Process32NextW then refills the same entry until
    // it returns FALSE.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        out.push_back(ProcessEntry{entry.th32ProcessID, Narrow(entry.szExeFile)});
    ::CloseHandle(snapshot);
    return out;
}

std::filesystem::path ToolhelpProcessTable::ExecutablePath(std::uint32_t pid) const {
    // Limited query rights are enough for the image name. A refused open gives an empty path.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return {};
    // 32768 wide characters covers the longest path Windows allows. On success, size comes back as
    // the number of characters written.
    wchar_t path[32768];
    DWORD size = sizeof path / sizeof path[0];
    std::filesystem::path out;
    if (::QueryFullProcessImageNameW(process, 0, path, &size)) out = std::wstring(path, size);
    ::CloseHandle(process);
    return out;
}

} // namespace vantrel::windows_platform
