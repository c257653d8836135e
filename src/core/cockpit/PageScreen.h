#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantrel {

// Size of the page payload sent to clients for either screen (a DED page is padded with zeros).
constexpr std::size_t kPagePayloadSize = 480;

// A text page of Rows x 24 cells of 16 bits: character byte low, attribute high (1 = inverse).
// A cell of 0 is empty.
template <int Rows> struct PageScreen {
    static constexpr int kRows = Rows;
    static constexpr int kColumns = 24;
    static constexpr std::size_t kCellCount = static_cast<std::size_t>(Rows) * kColumns;
    static_assert(kCellCount * 2 <= kPagePayloadSize);

    std::array<std::uint16_t, kCellCount> cells{};

    void Clear() { cells.fill(0); }
    std::uint16_t at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * kColumns + column)];
    }
    void set(int row, int column, std::uint16_t cell) {
        cells[static_cast<std::size_t>(row * kColumns + column)] = cell;
    }

    // The 480-byte page: the cells row-major in little-endian order, then zero bytes.
    void WritePagePayload(std::span<std::uint8_t, kPagePayloadSize> out) const {
        std::size_t i = 0;
        for (std::uint16_t cell : cells) {
            out[i++] = static_cast<std::uint8_t>(cell & 0xFF);
            out[i++] = static_cast<std::uint8_t>(cell >> 8);
        }
        for (; i < kPagePayloadSize; ++i)
            out[i] = 0;
    }
    std::array<std::uint8_t, kPagePayloadSize> PagePayload() const {
        std::array<std::uint8_t, kPagePayloadSize> out{};
        WritePagePayload(out);
        return out;
    }

    // The characters of one row, an empty cell shown as a space (what a 24-character LCD line shows).
    std::string RowText(int row) const {
        std::string line(kColumns, ' ');
        for (int c = 0; c < kColumns; ++c) {
            std::uint16_t cell = at(row, c);
            if (cell != 0) line[static_cast<std::size_t>(c)] = static_cast<char>(cell & 0xFF);
        }
        return line;
    }
};

using CduScreen = PageScreen<10>;
using DedScreen = PageScreen<5>;

} // namespace vantrel
