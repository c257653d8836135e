#pragma once
#include "core/platform/FalconSharedMemory.h"

namespace vantrel::windows_platform {

// Falcon BMS on Windows, read directly: its process from a toolhelp snapshot (then held by a
// handle, so the check costs no walk while it runs), its DED from the named shared memory it
// publishes, opened and mapped read-only. Nothing is created: while the simulator has not made
// both areas, nothing is read. Used by the reader thread only.
class MappedFalconMemory final : public FalconSharedMemory {
public:
    static constexpr const wchar_t* kProcessName = L"Falcon BMS.exe";
    static constexpr const wchar_t* kFlightDataArea = L"FalconSharedMemoryArea";
    static constexpr const wchar_t* kSecondArea = L"FalconSharedMemoryArea2";

    MappedFalconMemory() = default;
    ~MappedFalconMemory() override;
    MappedFalconMemory(const MappedFalconMemory&) = delete;
    MappedFalconMemory& operator=(const MappedFalconMemory&) = delete;

    // True while "Falcon BMS.exe" runs in this session (another session's areas are out of reach).
    bool IsFalconRunning() override;
    std::optional<DedBlocks> ReadDed() override;
    void CloseAreas() override;

private:
    bool OpenAreas();
    void ForgetProcess();

    static constexpr unsigned long long kUnopenedRecheckMs = 1000;

    void* process_ = nullptr;        // the running simulator, opened for waiting only
    unsigned long long unopenedSince_ = 0;  // tick of the walk that found it but could not open it
    void* flightData_ = nullptr;     // mapping handles
    void* second_ = nullptr;
    const unsigned char* view_ = nullptr;
};

} // namespace vantrel::windows_platform
