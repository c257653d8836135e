/*
 * Builds and reads the texts of one recorder row. PlainName strips the nesting indentation from
 * the name, and Text maps a column index to its field. The free functions fill those fields from a
 * row index, raw value bytes, or an indication element's line data.
 */
#include "core/diag/RecorderRow.h"

#include "core/cockpit/IndicationList.h"

#include <cstdio>

namespace vantrel {

std::string_view RecorderRow::PlainName() const {
    std::string_view n(name);
    // A name of only spaces gives an empty view rather than a substring from npos.
    const std::size_t first = n.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : n.substr(first);
}

const std::string& RecorderRow::Text(int column) const {
    // Columns 0 to 4 map in order; column 5 and any other value, negative included, fall to the
    // separator text.
    switch (column) {
    case 0: return number;
    case 1: return name;
    case 2: return value;
    case 3: return hexValue;
    case 4: return valueCount;
    default: return separator;
    }
}

std::string RowNumberText(std::size_t index) {
    char text[24];
    // Numbers are one-based and zero-padded to four digits: index 0 gives "0001", and index 12344
    // gives "12345", growing wider as needed. 24 bytes hold any size_t.
    std::snprintf(text, sizeof text, "%04zu", index + 1);
    return text;
}

std::string HexValueText(std::string_view bytes) {
    if (bytes.empty()) return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    out.reserve(2 + bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High nibble first, so byte 0xA5 gives "A5".
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string SeparatorText(const IndicationElement& element) {
    // No value, or a value of at most one line, gives an empty text.
    if (!element.value || element.value->lineCount <= 1) return {};
    std::string out(16, '0');
    for (int bit = 0; bit < 16; ++bit)
        if (element.value->lineEndFlags & (1u << bit)) out[static_cast<std::size_t>(bit)] = '1';
    return out;
}

std::string ValueCountText(const IndicationElement& element) {
    // An element without a value counts as 0 lines.
    return std::to_string(element.value ? element.value->lineCount : 0);
}

} // namespace vantrel
