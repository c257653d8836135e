#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/cockpit/PageScreen.h"
#include "core/platform/FalconSharedMemory.h"

namespace vantrel {

// The controller's copy of the Falcon BMS DED for the ICP device: 265 bytes, the prefix 1, 1, 11,
// 12, 10, then the text (codes 1 and 2 shown as '"' and '*') and the marks unchanged. Written by
// the reader thread and read by the ICP thread, always whole under the lock, so a reader never
// sees a line that mixes two DED states.
class FalconMirror {
public:
    static constexpr std::size_t kSize = 265;
    static constexpr std::size_t kTextOffset = 5;
    static constexpr std::size_t kMarksOffset = kTextOffset + DedBlocks::kSize;
    static constexpr std::size_t kLineLength = 26;
    static constexpr std::size_t kLines = 5;
    using Buffer = std::array<std::uint8_t, kSize>;

    FalconMirror();

    // Hears every write, on the writer's thread, after the lock is released. Set before any
    // writer runs.
    void OnWrite(std::function<void(const Buffer&)> observer) { observer_ = std::move(observer); }

    void Write(const DedBlocks& ded);
    Buffer Snapshot() const;
    // True once a DED has been written since the program started.
    bool HasContent() const;

private:
    mutable std::mutex mutex_;
    Buffer buffer_{};
    bool written_ = false;
    std::function<void(const Buffer&)> observer_;
};

// The DED as a text page: the first 24 characters of each line, a character marked 2 inverse.
DedScreen FalconDedScreen(const FalconMirror::Buffer& mirror);

} // namespace vantrel
