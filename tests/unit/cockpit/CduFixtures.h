#pragma once
#include "core/cockpit/IndicationList.h"
#include "core/cockpit/PageScreen.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

struct Element {
    std::string name;
    std::optional<std::string> value;
};

// A list as the parser would build it (no nesting recorded; the renderer ignores it).
inline IndicationList makeList(const std::vector<Element>& elements) {
    IndicationList list;
    for (const Element& e : elements) {
        IndicationElement& added = list.Append(e.name);
        if (e.value) {
            IndicationValue v;
            v.lineCount = 1;
            v.text = *e.value;
            added.value = std::move(v);
        }
    }
    return list;
}

// The indication text of several corner blocks, laid out as the simulator writes it.
inline std::string makeDump(const std::vector<std::vector<Element>>& blocks) {
    const std::string separator(41, '-');
    std::string text;
    for (const auto& block : blocks) {
        text += separator + "\nLowerLeftCornerCDU\n\nchildren are {\n";
        for (const Element& e : block) {
            text += separator + "\n" + e.name + "\n";
            if (e.value) text += *e.value + "\n";
        }
        text += "}\n";
    }
    return text;
}

// One row as the bytes it shows: a two-byte character as its two bytes, an empty cell as a space.
inline std::string rowBytes(const CduScreen& screen, int row) {
    std::string out;
    for (int c = 0; c < CduScreen::kColumns; ++c) {
        std::uint16_t cell = screen.at(row, c);
        if (cell == 0) {
            out += ' ';
        } else {
            out += static_cast<char>(cell & 0xFF);
            if (cell > 0xFF) out += static_cast<char>(cell >> 8);
        }
    }
    return out;
}

inline std::vector<std::string> screenRows(const CduScreen& screen) {
    std::vector<std::string> rows;
    for (int r = 0; r < CduScreen::kRows; ++r)
        rows.push_back(rowBytes(screen, r));
    return rows;
}

} // namespace vantrel::test
