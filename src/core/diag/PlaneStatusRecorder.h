#pragma once
#include "core/diag/RecorderRow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class IndicationList;

// The plane status recorder's state: the rows of the last indication message with their
// change marks, the raw bytes behind them, and a history of recorded snapshots. Owned and
// used by one thread (the window's); messages reach it as copies.
class PlaneStatusRecorder {
public:
    static constexpr std::size_t kMaxRows = 1000;
    static constexpr std::size_t kMaxSnapshots = 50;
    // A marked row turns back to normal on the first unchanged message more than this later.
    static constexpr std::uint32_t kMarkSeconds = 2;

    struct Outcome {
        std::size_t changes = 0;
        bool rebuilt = false;
        bool snapshotAdded = false;
        bool recordingStopped = false;  // the history was full
    };

    // One parsed message of a display with its raw bytes (a text that does not parse is dropped
    // by the relay before it gets here).
    Outcome ShowIndication(std::uint16_t deviceno, std::uint16_t planeId, const IndicationList& list,
                           std::string_view raw, std::uint32_t now);

    const std::vector<RecorderRow>& Rows() const { return current_.rows; }
    const std::string& Raw() const { return current_.raw; }
    void ClearList() { current_.rows.clear(); }

    bool Recording() const { return recording_; }
    // "Record" starts afresh (the history is emptied); "Stop" keeps it. Returns the new state.
    bool ToggleRecording();
    void ClearHistory() { history_.clear(); }
    const std::vector<RecorderSnapshot>& History() const { return history_; }
    // Shows a recorded snapshot; rows that differ from what is shown now are marked. False for
    // an index past the history.
    bool ChooseSnapshot(std::size_t index, std::uint32_t now);

private:
    void Rebuild(const IndicationList& list);
    std::size_t UpdateInPlace(const IndicationList& list, std::uint32_t now);

    RecorderSnapshot current_;
    std::vector<RecorderSnapshot> history_;
    bool recording_ = false;
    std::uint16_t lastDevice_ = 0;
    std::uint16_t lastPlane_ = 0;
};

// Where the element named by a row lies in the raw bytes (terminators zeroed): its name as a
// whole zero-delimited line, the second, third or fourth such line for a "2.", "3." or "4."
// prefix. First and last byte offsets.
std::optional<std::pair<std::size_t, std::size_t>> FindElementLine(std::string_view raw, std::string_view plainName);

// The text as the indication parser splits it: every byte that ends a line becomes a zero.
std::string WithLineEndsZeroed(std::string_view text);

// Hash of the first (length mod 65536) bytes: the hex view is refilled only when it changes.
std::uint64_t RawBytesHash(std::string_view bytes);

} // namespace vantrel
