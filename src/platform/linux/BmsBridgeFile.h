#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/platform/FalconSharedMemory.h"

namespace vantrel::linux_platform {

// Falcon BMS under Wine. Its shared memory lives in the Wine server of its prefix, so
// vantrel-bms-bridge.exe, started in that prefix, copies the DED into a file (through Wine's Z:
// drive) every 100 ms; this reads that file. The program creates nothing there. A file that is
// not a regular file of this user, of the wrong size or format, torn, or whose sequence number
// has not been seen moving within kStale counts as areas that cannot be opened.
class BmsBridgeFile : public FalconSharedMemory {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kStale{2000};

    explicit BmsBridgeFile(std::filesystem::path file, std::filesystem::path procRoot = "/proc",
                           Clock clock = [] { return std::chrono::steady_clock::now(); });

    bool IsFalconRunning() override;
    std::optional<DedBlocks> ReadDed() override;
    void CloseAreas() override;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::filesystem::path procRoot_;
    Clock clock_;
    std::optional<std::uint32_t> lastSequence_;
    std::chrono::steady_clock::time_point lastChange_{};
    bool moving_ = false;
    std::optional<int> falconPid_;  // touched by the reader thread only
};

} // namespace vantrel::linux_platform
