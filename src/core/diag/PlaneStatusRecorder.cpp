/*
 * Keeps the recorder's rows in step with each parsed indication message and records snapshots of
 * them. When the first element's name matches the first shown row, rows are updated in place and
 * changed ones marked with the message time; otherwise all are rebuilt, and a new device or plane
 * clears the rows first so it always rebuilds. While recording, each message with a change is
 * copied into the history until it is full. The free functions locate a row's element in the
 * zero-delimited raw bytes and hash those bytes.
 */
#include "core/diag/PlaneStatusRecorder.h"

#include "core/base/Text.h"
#include "core/cockpit/IndicationList.h"

#include <algorithm>

namespace vantrel {
namespace {

// Walks the elements keeping the running indentation: four spaces per nesting level, applied
// from the previous element's depth change.
class Indentation {
public:
    // An element's indentation comes from the previous element's depth change, so the first gets
    // none; deltas +1, +1, -2 give indents of 0, 4, 8 and 0 spaces.
    std::string Next(const IndicationElement& element) {
        if (previous_ != nullptr) {
            const std::int32_t delta = previous_->depthDelta;
            // Outdents are clamped at the current length, so one deeper than the indentation
            // leaves it empty instead of underflowing.
            if (delta > 0) text_.append(static_cast<std::size_t>(delta) * 4, ' ');
            else if (delta < 0) text_.resize(text_.size() - std::min(text_.size(), static_cast<std::size_t>(-static_cast<std::int64_t>(delta)) * 4));
        }
        previous_ = &element;
        return text_;
    }

private:
    std::string text_;
    const IndicationElement* previous_ = nullptr;
};

void FillValue(RecorderRow& row, const IndicationElement& element) {
    row.value = std::string(element.ValueText());
    row.hexValue = HexValueText(row.value);
    row.valueCount = ValueCountText(element);
    row.separator = SeparatorText(element);
}

RecorderRow FullRow(std::size_t index, const std::string& indentation, const IndicationElement& element) {
    RecorderRow row;
    row.number = RowNumberText(index);
    row.name = indentation + element.name;
    FillValue(row, element);
    return row;
}

} // namespace

PlaneStatusRecorder::Outcome PlaneStatusRecorder::ShowIndication(std::uint16_t deviceno, std::uint16_t planeId,
                                                                 const IndicationList& list, std::string_view raw,
                                                                 std::uint32_t now) {
    Outcome outcome;
    // An empty list clears the rows but keeps the raw bytes and the history, and counts no change.
    if (list.empty()) {
        ClearList();
        return outcome;
    }
    if (deviceno != lastDevice_ || planeId != lastPlane_) {
        ClearList();
        lastDevice_ = deviceno;
        lastPlane_ = planeId;
    }
    // Only the first row's name, without indentation and ignoring ASCII case, decides between
    // updating and rebuilding.
    const bool incremental =
        !current_.rows.empty() && EqualsIgnoringAsciiCase(list.front().name, current_.rows.front().PlainName());
    if (incremental) {
        outcome.changes = UpdateInPlace(list, now);
    } else {
        Rebuild(list);
        outcome.rebuilt = true;
        outcome.changes = current_.rows.size();
    }
    current_.raw.assign(raw);

    if (recording_ && outcome.changes > 0) {
        // A full history stops recording instead of dropping old snapshots; the message that
        // reached the limit is not stored.
        if (history_.size() >= kMaxSnapshots) {
            recording_ = false;
            outcome.recordingStopped = true;
        } else {
            history_.push_back(current_);
            outcome.snapshotAdded = true;
        }
    }
    return outcome;
}

void PlaneStatusRecorder::Rebuild(const IndicationList& list) {
    current_.rows.clear();
    const std::size_t count = std::min(list.size(), kMaxRows);
    current_.rows.reserve(count);
    Indentation indentation;
    for (std::size_t i = 0; i < count; ++i) current_.rows.push_back(FullRow(i, indentation.Next(list[i]), list[i]));
}

std::size_t PlaneStatusRecorder::UpdateInPlace(const IndicationList& list, std::uint32_t now) {
    std::vector<RecorderRow>& rows = current_.rows;
    const std::size_t oldCount = rows.size();
    const std::size_t count = std::min(list.size(), kMaxRows);
    std::size_t changes = 0;
    Indentation indentation;
    for (std::size_t i = 0; i < count; ++i) {
        const IndicationElement& element = list[i];
        const std::string indent = indentation.Next(element);
        // Rows past the previous count are new elements, built in full and marked as changed.
        if (i >= oldCount) {
            rows.push_back(FullRow(i, indent, element));
            rows.back().changedTime = now;
            ++changes;
            continue;
        }
        RecorderRow& row = rows[i];
        const bool nameDiffers = row.PlainName() != element.name;
        if (nameDiffers || row.value != element.ValueText()) {
            if (nameDiffers) row.name = indent + element.name;
            FillValue(row, element);
            row.changedTime = now;
            ++changes;
        } else if (row.Marked() && now - row.changedTime > kMarkSeconds) {
            // With kMarkSeconds 2, a row changed at time 10 loses its mark on an unchanged message
            // at 13, not at 12.
            row.changedTime = 0;
        }
    }
    // Elements that went away are a change too, so that the history records the shorter list.
    if (count < oldCount) ++changes;
    rows.resize(count);
    return changes;
}

bool PlaneStatusRecorder::ToggleRecording() {
    if (recording_) {
        recording_ = false;
    } else {
        recording_ = true;
        history_.clear();
    }
    return recording_;
}

bool PlaneStatusRecorder::ChooseSnapshot(std::size_t index, std::uint32_t now) {
    if (index >= history_.size()) return false;
    const RecorderSnapshot& snapshot = history_[index];
    std::vector<RecorderRow> rows;
    rows.reserve(snapshot.rows.size());
    for (std::size_t i = 0; i < snapshot.rows.size(); ++i) {
        RecorderRow row = snapshot.rows[i];
        row.number = RowNumberText(i);
        const RecorderRow* shown = i < current_.rows.size() ? &current_.rows[i] : nullptr;
        // A row is marked when nothing is shown at its index or its name or value differs;
        // unchanged rows keep the snapshot's own time.
        if (shown == nullptr || shown->PlainName() != row.PlainName() || shown->value != row.value)
            row.changedTime = now;
        rows.push_back(std::move(row));
    }
    current_.rows = std::move(rows);
    current_.raw = snapshot.raw;
    return true;
}

std::optional<std::pair<std::size_t, std::size_t>> FindElementLine(std::string_view raw, std::string_view plainName) {
    int wanted = 1;
    // Only a "2." to "4." prefix picks a later occurrence: "3.ALT" asks for the third whole line
    // reading "ALT"; other names are searched as they stand.
    if (plainName.size() >= 2 && plainName[1] == '.' && plainName[0] >= '2' && plainName[0] <= '4') {
        wanted = plainName[0] - '0';
        plainName.remove_prefix(2);
    }
    if (plainName.empty()) return std::nullopt;
    int seen = 0;
    for (std::size_t at = raw.find(plainName); at != std::string_view::npos; at = raw.find(plainName, at + 1)) {
        const std::size_t end = at + plainName.size();
        const bool startsLine = at == 0 || raw[at - 1] == '\0';
        const bool endsLine = end < raw.size() && raw[end] == '\0';
        // Offsets are inclusive: in "A\0ALT\0", "ALT" yields 2 and 4; a name at the very end with
        // no zero after it is no match.
        if (startsLine && endsLine && ++seen == wanted) return std::make_pair(at, end - 1);
    }
    return std::nullopt;
}

std::string WithLineEndsZeroed(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool last = i + 1 == out.size();
        // Only the last newline of a run is zeroed, so "a\n\nb" becomes "a", newline, zero, "b".
        if (out[i] == '\n' && (last || out[i + 1] != '\n')) out[i] = '\0';
    }
    return out;
}

std::uint64_t RawBytesHash(std::string_view bytes) {
    std::uint64_t hash = 0;
    const std::size_t count = bytes.size() % 65536;
    // Multiply-by-33 hash wrapping modulo 2^64: "AB" gives 65 * 33 + 66 = 2211.
    for (std::size_t i = 0; i < count; ++i) hash = hash * 33 + static_cast<unsigned char>(bytes[i]);
    return hash;
}

} // namespace vantrel
