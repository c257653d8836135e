#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Standard base64 (RFC 4648, "+/" with "=" padding).
std::string EncodeBase64(const uint8_t* data, std::size_t size);

// Only canonical text is read: padded to a multiple of four, no stray letters, unused bits zero.
// Blanks (space, tab, CR, LF) anywhere are skipped when skipBlanks is set (keys pasted into a
// setting). Nothing when the text is not base64.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text, bool skipBlanks = false);

}  // namespace vantrel
