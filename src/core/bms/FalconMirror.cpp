/*
 * Holds the prefixed DED buffer under a mutex. Write fills it on the reader's thread, Snapshot and
 * HasContent read it under the same lock, and Write passes a copy to the observer set through
 * OnWrite. FalconDedScreen turns any such buffer into a page of characters with an inverse flag.
 */
#include "core/bms/FalconMirror.h"

#include <algorithm>

namespace vantrel {

namespace {
constexpr std::array<std::uint8_t, 5> kPrefix{1, 1, 11, 12, 10};
constexpr std::uint8_t kSelectionArrows = 1;
constexpr std::uint8_t kAsterisk = 2;
}  // namespace

FalconMirror::FalconMirror() {
    // The prefix is set once here and Write never touches those bytes, so every snapshot starts
    // with it, even before the first DED.
    for (std::size_t i = 0; i < kPrefix.size(); ++i) buffer_[i] = kPrefix[i];
}

void FalconMirror::Write(const DedBlocks& ded) {
    // Prepared outside the lock; the lock only covers the copy.
    std::array<std::uint8_t, DedBlocks::kSize> text = ded.text;
    for (std::uint8_t& c : text) {
        // Only the text is translated; the marks are copied exactly as they arrive.
        if (c == kSelectionArrows) c = '"';
        else if (c == kAsterisk) c = '*';
    }
    Buffer written;
    {
        std::lock_guard lock(mutex_);
        std::copy(text.begin(), text.end(), buffer_.begin() + kTextOffset);
        std::copy(ded.marks.begin(), ded.marks.end(), buffer_.begin() + kMarksOffset);
        written_ = true;
        // The copy is taken inside the lock, so the observer sees this exact state even if another
        // Write lands before it runs.
        written = buffer_;
    }
    // The observer runs outside the lock, so it may call Snapshot without deadlocking.
    if (observer_) observer_(written);
}

DedScreen FalconDedScreen(const FalconMirror::Buffer& mirror) {
    constexpr std::uint8_t kInverseMark = 2;
    DedScreen screen;
    for (int row = 0; row < DedScreen::kRows; ++row) {
        for (int column = 0; column < DedScreen::kColumns; ++column) {
            // Lines lie kLineLength (26) apart, so row 2, column 3 is at offset 55 from the text
            // start; only kColumns of each line are read.
            const std::size_t at = static_cast<std::size_t>(row) * FalconMirror::kLineLength +
                                   static_cast<std::size_t>(column);
            const std::uint8_t c = mirror[FalconMirror::kTextOffset + at];
            // A zero byte leaves the screen's cell as it was.
            if (c == 0) continue;
            const bool inverse = mirror[FalconMirror::kMarksOffset + at] == kInverseMark;
            // The inverse flag is bit 8 above the 8-bit character, so an inverse 'A' (0x41)
            // becomes 0x141.
            screen.set(row, column, static_cast<std::uint16_t>(c | (inverse ? 0x100 : 0)));
        }
    }
    return screen;
}

FalconMirror::Buffer FalconMirror::Snapshot() const {
    std::lock_guard lock(mutex_);
    return buffer_;
}

bool FalconMirror::HasContent() const {
    std::lock_guard lock(mutex_);
    return written_;
}

} // namespace vantrel
