/*
 * Folds and compares text in ASCII case only. Bytes outside A-Z, including those of UTF-8
 * sequences, pass through unchanged.
 */
#include "core/layout/TextCase.h"

namespace vantrel {

namespace {
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Strings of different lengths are never equal, so "MFCD" and "MFCD " differ.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

} // namespace vantrel
