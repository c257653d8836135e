/*
 * Encodes bytes as standard base64 and decodes only canonical base64 back. Encoding packs each
 * three bytes into a 24-bit group and emits four 6-bit letters, padding a short last group with
 * '='. Decoding first drops blanks when asked, then reverses the packing group by group, rejecting
 * text that has more than one spelling.
 */
#include "core/base/Base64.h"

namespace vantrel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives a letter's 6-bit value in kAlphabet order, or -1 for anything else, including '='.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string EncodeBase64(const uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    // Example: "Ma" (0x4D 0x61) packs to group 0x4D6100, whose letters are 19, 22, 4, so with one
    // '=' the output is "TWE=".
    for (std::size_t i = 0; i < size; i += 3) {
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) group |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) group |= data[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += i + 1 < size ? kAlphabet[group >> 6 & 63] : '=';
        out += i + 2 < size ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text, bool skipBlanks) {
    std::string letters;
    letters.reserve(text.size());
    for (char c : text) {
        if (skipBlanks && IsBlank(c)) continue;
        letters += c;
    }
    // Empty text passes this check and decodes to an empty vector, not to nothing.
    if (letters.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(letters.size() / 4 * 3);
    for (std::size_t i = 0; i < letters.size(); i += 4) {
        const bool last = i + 4 == letters.size();
        int padding = 0;
        // Padding counts only in the final group. A '=' anywhere else, as in "AB=C", reaches
        // ValueOf and fails.
        if (last && letters[i + 3] == '=') padding = letters[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            int value = ValueOf(letters[i + static_cast<std::size_t>(k)]);
            if (value < 0) return std::nullopt;  // '=' inside the text is a stray letter too
            group |= static_cast<uint32_t>(value) << (18 - 6 * k);
        }
        // The bits that padding leaves over must be zero, so each byte string has one text.
        if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF))) return std::nullopt;
        // One padding letter drops the last byte and two drop the last two, so "TWE=" yields 0x4D,
        // 0x61.
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<uint8_t>(group));
    }
    return out;
}

}  // namespace vantrel
