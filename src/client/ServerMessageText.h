#pragma once
// What the reference client prints for each message from the server: readable lines for a person
// at a terminal, or one JSON object per message for scripts.
#include "client/ServerMessageStream.h"

#include <string>
#include <vector>

namespace vantrel {

// One page as lines of 24 characters (UTF-8 text). inverse[i] marks row i's inverse DED cells with
// '^' (spaces elsewhere); it is empty when the row has none. Empty cells show as spaces; the CDU's
// symbols as '<' and '>' (branch left and right), '*' (rotary) and '#' (data entry); anything else
// that is not printable as '?'.
struct PageText {
    std::vector<std::string> rows;
    std::vector<std::string> inverse;
};
PageText DecodePage(std::span<const std::uint8_t> payload, int rows);

// Rows of the page a message carries: 10 for the A-10C CDU, 5 for the F-16C DED, 0 otherwise.
int PageRows(const MessageHeader& header);

// The message as text lines (no trailing line feed), or as one JSON line when json is set.
std::string FormatServerMessage(const ServerMessage& message, bool json);

// A JSON string literal, quotes included. Valid UTF-8 is kept; other bytes are escaped as the
// code point of the same number.
std::string JsonString(std::string_view text);

} // namespace vantrel
