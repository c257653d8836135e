#include "platform/windows/MappedFalconMemory.h"

#include "core/protocol/BmsBridgeFormat.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace vantrel::windows_platform {

static_assert(DedBlocks::kSize == VBMS_DED_BYTES);
static_assert(VBMS_AREA_DED_MARKS + VBMS_DED_BYTES <= 4096, "the DED lies within the first page of the area");

MappedFalconMemory::~MappedFalconMemory() {
    CloseAreas();
    ForgetProcess();
}

void MappedFalconMemory::ForgetProcess() {
    if (process_ != nullptr) ::CloseHandle(process_);
    process_ = nullptr;
}

bool MappedFalconMemory::IsFalconRunning() {
    if (process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) return true;
    ForgetProcess();
    // A simulator found but not opened is walked for again only now and then, not every cycle.
    const ULONGLONG now = ::GetTickCount64();
    if (unopenedSince_ != 0 && now - unopenedSince_ < kUnopenedRecheckMs) return true;
    unopenedSince_ = 0;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    DWORD ownSession = 0;
    const bool knowSession = ::ProcessIdToSessionId(::GetCurrentProcessId(), &ownSession) != 0;
    bool found = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found; more = ::Process32NextW(snapshot, &entry)) {
        if (::CompareStringOrdinal(entry.szExeFile, -1, kProcessName, -1, TRUE) != CSTR_EQUAL) continue;
        DWORD session = 0;
        if (knowSession && ::ProcessIdToSessionId(entry.th32ProcessID, &session) && session != ownSession) continue;
        found = true;
        // A simulator that cannot be opened (run by an administrator) still counts; it is then
        // looked for again a second later.
        process_ = ::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process_ == nullptr) unopenedSince_ = now;
    }
    ::CloseHandle(snapshot);
    return found;
}

bool MappedFalconMemory::OpenAreas() {
    if (view_ != nullptr) return true;
    flightData_ = ::OpenFileMappingW(FILE_MAP_READ, FALSE, kFlightDataArea);
    second_ = flightData_ != nullptr ? ::OpenFileMappingW(FILE_MAP_READ, FALSE, kSecondArea) : nullptr;
    // A view is whole pages, so even the smallest area's holds the DED's offsets.
    if (second_ != nullptr) view_ = static_cast<const unsigned char*>(::MapViewOfFile(flightData_, FILE_MAP_READ, 0, 0, 0));
    if (view_ == nullptr) {
        CloseAreas();
        return false;
    }
    return true;
}

std::optional<DedBlocks> MappedFalconMemory::ReadDed() {
    if (!OpenAreas()) return std::nullopt;
    DedBlocks ded;
    std::memcpy(ded.text.data(), view_ + VBMS_AREA_DED_TEXT, DedBlocks::kSize);
    std::memcpy(ded.marks.data(), view_ + VBMS_AREA_DED_MARKS, DedBlocks::kSize);
    return ded;
}

void MappedFalconMemory::CloseAreas() {
    // Closed while the simulator is away, so that the areas go with it.
    if (view_ != nullptr) ::UnmapViewOfFile(view_);
    if (second_ != nullptr) ::CloseHandle(second_);
    if (flightData_ != nullptr) ::CloseHandle(flightData_);
    view_ = nullptr;
    second_ = nullptr;
    flightData_ = nullptr;
}

} // namespace vantrel::windows_platform
