/*
 * Keeps the main window's status rows behind a mutex and forwards only real changes to the
 * listener, outside the lock. A row beyond the end grows the list, and every row added on the way
 * is reported with its placeholder texts before the row that was set.
 */
#include "core/contract/StatusRows.h"

#include "core/contract/ControllerListener.h"

namespace vantrel {

void StatusRows::SetListener(ControllerListener* listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener;
}

void StatusRows::SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                              const std::string& description) {
    // Negative rows are ignored; there is no upper bound, so row 10 on an empty list creates 11
    // rows.
    if (row < 0) return;
    Row copy;
    ControllerListener* listener;
    size_t firstAppended;
    {
        std::lock_guard lock(mutex_);
        // The size before any resize; rows from here up to the one being set are the new ones.
        firstAppended = rows_.size();
        if (rows_.size() < static_cast<size_t>(row) + 1) rows_.resize(static_cast<size_t>(row) + 1);
        Row& r = rows_[static_cast<size_t>(row)];
        Row before = r;
        if (!item.empty()) r.item = item;
        if (!status.empty()) r.status = status;
        if (!description.empty()) r.description = description;
        // The image is always overwritten, unlike the texts, which change only when non-empty.
        r.image = image;
        copy = r;
        // The row and the listener are copied under the lock so the listener is called without
        // holding it, and a listener that calls back into StatusRows does not block on the mutex.
        listener = listener_;
        // A newly created row is always reported, even when it only has the placeholder texts.
        bool appended = static_cast<size_t>(row) >= firstAppended;
        // Only changes are reported: the run check sets its row every second.
        if (!appended && before.image == r.image && before.item == r.item && before.status == r.status &&
            before.description == r.description)
            return;
    }
    if (!listener) return;
    // Rows appended on the way to this one are shown with their "..." texts.
    for (size_t r = firstAppended; r < static_cast<size_t>(row); ++r)
        listener->StatusRowChanged(static_cast<int>(r), 0, "...", "...", "...");
    // Reports the copy taken under the lock, not the live row.
    listener->StatusRowChanged(row, copy.image, copy.item, copy.status, copy.description);
}

std::vector<StatusRows::Row> StatusRows::Snapshot() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

size_t StatusRows::Count() const {
    std::lock_guard lock(mutex_);
    return rows_.size();
}

} // namespace vantrel
