#include "core/bms/FalconReader.h"

#include <system_error>

namespace vantrel {

namespace {
constexpr std::int64_t kAircraftNone = 0;
constexpr std::int64_t kAircraftFalcon = 7;
}  // namespace

FalconReader::FalconReader(FalconSharedMemory& source, FalconMirror& mirror,
                           std::function<void(std::int64_t)> onPlaneChanged, Timing timing)
    : source_(source), mirror_(mirror), onPlaneChanged_(std::move(onPlaneChanged)), timing_(timing) {}

FalconReader::~FalconReader() { StopFalconReader(); }

bool FalconReader::StartFalconReader() {
    {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) return true;
        stop_.exchange(0);
        phase_.store(kStarted);
        try {
            thread_ = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            // fall through to the stop below, outside the lock
        }
    }
    StopFalconReader();
    return false;
}

bool FalconReader::StopFalconReader() {
    std::thread ending;
    {
        std::lock_guard lock(mutex_);
        stop_.exchange(1);
        ending = std::move(thread_);
    }
    wake_.notify_all();
    // The thread sees the flag at its next check or pause at the latest, so it ends within one
    // cycle; it is never cut off.
    if (ending.joinable()) ending.join();
    return true;
}

bool FalconReader::IsReaderRunning() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}

bool FalconReader::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return stop_.load() != 0; });
}

void FalconReader::Run() {
    // A reader that stops while the simulator runs gives up its aircraft as if it had gone.
    struct GiveUp {
        FalconReader& reader;
        ~GiveUp() {
            if (Announced(reader.phase_.load())) reader.onPlaneChanged_(kAircraftNone);
        }
    } giveUp{*this};
    while (stop_.load() == 0) {
        if (!source_.IsFalconRunning()) {
            if (phase_.load() != kNotRunning) {
                if (Announced(phase_.load())) onPlaneChanged_(kAircraftNone);
                phase_.store(kNotRunning);
            }
            source_.CloseAreas();
            if (!Pause(timing_.notRunning)) return;
            continue;
        }
        if (phase_.load() < kRunning) {
            onPlaneChanged_(kAircraftFalcon);
            phase_.store(kRunning);
        }
        const std::optional<DedBlocks> ded = source_.ReadDed();
        if (ded) {
            if (phase_.load() < kMirroring) phase_.store(kMirroring);
            mirror_.Write(*ded);
        }
        if (!Pause(timing_.cycle)) return;
    }
}

} // namespace vantrel
