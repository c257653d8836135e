#pragma once
// A QR code of a text (libqrencode), as a square of dark and light modules for the window to draw.
#include <string>
#include <vector>

namespace vantrel {

struct QrCode {
    int size = 0;             // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;   // size * size, row after row

    bool Dark(int row, int column) const { return dark[static_cast<std::size_t>(row * size + column)]; }
};

// Medium error correction: the code survives a smudged or glossy screen.
QrCode EncodeQr(const std::string& text);

} // namespace vantrel
