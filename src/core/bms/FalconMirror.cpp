#include "core/bms/FalconMirror.h"

#include <algorithm>

namespace vantrel {

namespace {
constexpr std::array<std::uint8_t, 5> kPrefix{1, 1, 11, 12, 10};
constexpr std::uint8_t kSelectionArrows = 1;
constexpr std::uint8_t kAsterisk = 2;
}  // namespace

FalconMirror::FalconMirror() {
    for (std::size_t i = 0; i < kPrefix.size(); ++i) buffer_[i] = kPrefix[i];
}

void FalconMirror::Write(const DedBlocks& ded) {
    // Prepared outside the lock; the lock only covers the copy.
    std::array<std::uint8_t, DedBlocks::kSize> text = ded.text;
    for (std::uint8_t& c : text) {
        if (c == kSelectionArrows) c = '"';
        else if (c == kAsterisk) c = '*';
    }
    std::lock_guard lock(mutex_);
    std::copy(text.begin(), text.end(), buffer_.begin() + kTextOffset);
    std::copy(ded.marks.begin(), ded.marks.end(), buffer_.begin() + kMarksOffset);
    written_ = true;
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
