#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/bms/FalconMirror.h"
#include "core/platform/FalconSharedMemory.h"

namespace vantrel {

struct FalconReaderTiming {
    std::chrono::milliseconds cycle{100};       // between copies, and between tries to open the areas
    std::chrono::milliseconds notRunning{2500}; // between process checks while the simulator is away
};

// Follows Falcon BMS on a thread of its own: while "Falcon BMS.exe" runs the current aircraft is
// 7 and the DED is copied into the mirror every cycle; when it is not running the process is
// looked for again after a longer pause. The reader speaks only of what it saw: 7 when the
// simulator appears, 0 when one it announced goes (or the reader stops while it runs), never 0
// for a simulator it has not seen, since the aircraft may come from the other link.
class FalconReader {
public:
    using Timing = FalconReaderTiming;
    // Reader phases.
    enum Phase : int { kStarted = 1, kNotRunning = 2, kRunning = 3, kMirroring = 4 };
    // Whether the phase follows a Falcon BMS the reader announced.
    static bool Announced(int phase) { return phase >= kRunning; }

    FalconReader(FalconSharedMemory& source, FalconMirror& mirror,
                 std::function<void(std::int64_t)> onPlaneChanged, Timing timing = {});
    ~FalconReader();
    FalconReader(const FalconReader&) = delete;
    FalconReader& operator=(const FalconReader&) = delete;

    // Starts the thread unless it runs; false (and the stop flag set) when it cannot be created.
    bool StartFalconReader();
    // Sets the stop flag, wakes the thread from its pause and waits for it to end; always true.
    bool StopFalconReader();
    // The stop flag: true once a stop was asked for (and until the next start).
    bool StopRequested() const { return stop_.load() != 0; }
    bool IsReaderRunning() const;
    int CurrentPhase() const { return phase_.load(); }

private:
    void Run();
    // Pauses; false when the stop flag ended the pause.
    bool Pause(std::chrono::milliseconds duration);

    FalconSharedMemory& source_;
    FalconMirror& mirror_;
    std::function<void(std::int64_t)> onPlaneChanged_;
    Timing timing_;

    std::atomic<int> stop_{0};
    std::atomic<int> phase_{kStarted};
    mutable std::mutex mutex_;  // guards thread_ and pairs with wake_
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace vantrel
