#pragma once
// The last cockpit page the relay rendered: the CDU page of the A-10C or the DED page of the
// F-16C, in one 10 x 24 screen (a DED page fills its first five rows). The window draws it and
// the serial display reads its lines from another thread, so every access is a copy under the
// model's own lock: a reader sees a whole page, never a half-written one.
#include "core/cockpit/PageScreen.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace vantrel {

enum class PageKind { None, Cdu, Ded };

class PageModel {
public:
    using Line = std::array<std::uint16_t, CduScreen::kColumns>;

    void StoreCdu(const CduScreen& screen);
    // Rows 0 to 4; the rows below keep what they held.
    void StoreDed(const DedScreen& screen);

    // The simulator went: an empty screen and no page kind.
    void Clear();

    CduScreen Snapshot() const;
    // The 24 cells of one row; all empty for a row outside the screen.
    Line ReadLine(int row) const;
    PageKind LastKind() const;
    // Counts the pages stored, so that a reader can tell whether anything changed.
    std::uint64_t Generation() const;

private:
    mutable std::mutex mutex_;
    CduScreen screen_;
    PageKind kind_ = PageKind::None;
    std::uint64_t generation_ = 0;
};

} // namespace vantrel
