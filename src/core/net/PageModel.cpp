/*
 * Stores the last rendered page and hands out copies of it, with every method taking the model's
 * mutex.
 */
#include "core/net/PageModel.h"

#include <algorithm>

namespace vantrel {

void PageModel::StoreCdu(const CduScreen& screen) {
    std::lock_guard lock(mutex_);
    screen_ = screen;
    kind_ = PageKind::Cdu;
    ++generation_;
}

void PageModel::StoreDed(const DedScreen& screen) {
    std::lock_guard lock(mutex_);
    // The DED cells are copied over the front of the screen's cells, filling its first rows and
    // leaving the rest as they were.
    std::copy(screen.cells.begin(), screen.cells.end(), screen_.cells.begin());
    kind_ = PageKind::Ded;
    ++generation_;
}

void PageModel::Clear() {
    std::lock_guard lock(mutex_);
    screen_ = CduScreen{};
    kind_ = PageKind::None;
    // Clearing also counts as a change, so a reader that polls Generation sees the empty page.
    ++generation_;
}

CduScreen PageModel::Snapshot() const {
    std::lock_guard lock(mutex_);
    return screen_;
}

PageModel::Line PageModel::ReadLine(int row) const {
    Line line{};
    if (row < 0 || row >= CduScreen::kRows) return line;
    std::lock_guard lock(mutex_);
    // Rows lie one after another, so row 2 starts at cell 48 with 24 columns.
    const auto first = screen_.cells.begin() + static_cast<std::ptrdiff_t>(row) * CduScreen::kColumns;
    std::copy(first, first + CduScreen::kColumns, line.begin());
    return line;
}

PageKind PageModel::LastKind() const {
    std::lock_guard lock(mutex_);
    return kind_;
}

std::uint64_t PageModel::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

} // namespace vantrel
