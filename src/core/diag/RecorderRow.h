#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct IndicationElement;

// One line of the recorder's element list: six texts (bytes as the simulator sent them) and
// the time of its last change in seconds, 0 while the row is not marked.
struct RecorderRow {
    static constexpr int kColumnCount = 6;

    std::string number;
    std::string name;  // with the indentation of its nesting level
    std::string value;
    std::string hexValue;
    std::string valueCount;
    std::string separator;
    std::uint32_t changedTime = 0;

    bool Marked() const { return changedTime > 0; }
    // The name without its indentation.
    std::string_view PlainName() const;
    const std::string& Text(int column) const;
};

// The raw message bytes and the rows of one moment.
struct RecorderSnapshot {
    std::vector<RecorderRow> rows;
    std::string raw;
};

std::string RowNumberText(std::size_t index);
// "0x" and two uppercase hex digits per byte; empty for no bytes.
std::string HexValueText(std::string_view bytes);
// Sixteen "1"/"0" for the line-end flags (bit 0 first) when the value has several lines.
std::string SeparatorText(const IndicationElement& element);
std::string ValueCountText(const IndicationElement& element);

} // namespace vantrel
