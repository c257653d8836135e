/*
 * Turns one server message into terminal text or a JSON line. FormatServerMessage switches on
 * dtype. Indications shaped like a page go through PageRows and DecodePage; other payload text
 * goes through Printable for the terminal or JsonString for JSON.
 */
#include "client/ServerMessageText.h"

#include "core/protocol/MessageBuilders.h"
#include "core/protocol/PlaneNames.h"

#include <cstdio>

namespace vantrel {
namespace {

// Unknown digits, and the '?' used for an empty payload, read as "unknown".
std::string_view LinkStatusMeaning(char digit) {
    switch (digit) {
    case LinkStatus::Lost:
        return "lost";
    case LinkStatus::InCockpit:
        return "in cockpit";
    case LinkStatus::Paused:
        return "paused";
    case LinkStatus::Resumed:
        return "resumed";
    default:
        return "unknown";
    }
}

std::string AsText(std::span<const std::uint8_t> payload) {
    return std::string(reinterpret_cast<const char*>(payload.data()), payload.size());
}

// Length of the valid UTF-8 sequence at text[i]; 0 when the byte starts none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Text for a terminal: valid UTF-8 stays, control bytes and stray bytes become '?'.
std::string Printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        // Invalid bytes and ASCII control bytes are each replaced by one '?', so "A\x01B" prints
        // as "A?B".
        if (length == 0 || (length == 1 && static_cast<unsigned char>(text[i]) < 0x20)) {
            out += '?';
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// The CDU's own symbols, which its text carries as control bytes, as ASCII stand-ins.
char CduSymbol(std::uint8_t byte) {
    switch (byte) {
    case 0x1A:
        return '<'; // branch to the left
    case 0x1B:
        return '>'; // branch to the right
    case 0x12:
        return '*'; // rotary
    case 0x14:
        return '#'; // data entry
    default:
        return '?';
    }
}

std::string HeaderFields(const MessageHeader& h) {
    return "\"dtype\":" + std::to_string(h.dtype) + ",\"aircraft\":" + std::to_string(h.plane_id) +
           ",\"device\":" + std::to_string(h.deviceno) + ",\"size\":" + std::to_string(h.dsize);
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + JsonString(items[i]);
    return out + "]";
}

} // namespace

// Escapes quotes and backslashes, writes a line feed as \n, and keeps multi-byte UTF-8 as it is.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        const std::size_t length = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (length > 1) {
            out.append(text.substr(i, length));
            // The whole sequence is consumed here, and the shared ++i below is skipped.
            i += length;
            continue;
        } else if (u < 0x20 || u == 0x7F || length == 0) {
            // A byte that is no character of UTF-8 is kept as the code point of the same number.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
        ++i;
    }
    return out + "\"";
}

int PageRows(const MessageHeader& h) {
    // Only an indication of exactly kPageSize bytes counts as a page; any other size is shown as
    // text.
    if (h.dtype != Dtype::Indication || h.dsize != kPageSize) return 0;
    if (h.plane_id == PlaneId::A10C && h.deviceno == DeviceNo::A10Cdu) return 10;
    if (h.plane_id == PlaneId::F16C && h.deviceno == DeviceNo::F16Ded) return 5;
    return 0;
}

PageText DecodePage(std::span<const std::uint8_t> payload, int rows) {
    PageText page;
    constexpr int kColumns = 24;
    // The DED keeps one byte per cell with the attribute above it (1 = inverse); the CDU has no
    // inverse cells and keeps a two-byte UTF-8 character in one cell, lead byte low.
    const bool cdu = rows == 10;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        std::string marks(kColumns, ' ');
        bool anyInverse = false;
        for (int c = 0; c < kColumns; ++c) {
            // Each cell takes two bytes, row by row. Row 1, column 2 starts at (24 + 2) * 2 = 52
            // and uses bytes 52 and 53.
            const std::size_t at = static_cast<std::size_t>((r * kColumns + c) * 2);
            // Bytes beyond the payload read as 0 and show as spaces.
            const std::uint8_t low = at < payload.size() ? payload[at] : 0;
            const std::uint8_t high = at + 1 < payload.size() ? payload[at + 1] : 0;
            if (low == 0) {
                line += ' ';
            } else if (low >= 0x20 && low <= 0x7E) {
                line += static_cast<char>(low);
            } else if (cdu && low >= 0xC2 && low <= 0xDF && (high & 0xC0) == 0x80) {
                // Both bytes go into the line, so a CDU row still has 24 characters but can be
                // longer than 24 bytes.
                line += static_cast<char>(low);
                line += static_cast<char>(high);
            } else {
                line += cdu ? CduSymbol(low) : '?';
            }
            if (!cdu && (high & 1)) {
                marks[static_cast<std::size_t>(c)] = '^';
                anyInverse = true;
            }
        }
        page.rows.push_back(line);
        // An empty string stands for a row with no inverse cells, so the printer can skip its mark
        // line.
        page.inverse.push_back(anyInverse ? marks : std::string());
    }
    return page;
}

std::string FormatServerMessage(const ServerMessage& message, bool json) {
    const MessageHeader& h = message.header;
    const std::string aircraft(PlaneDisplayName(h.plane_id));
    switch (h.dtype) {
    case Dtype::LinkStatus: {
        // The status is the payload's first byte. An empty payload shows as '?'.
        const char digit = message.payload.empty() ? '?' : static_cast<char>(message.payload[0]);
        if (json)
            return "{\"type\":\"link\",\"status\":" + JsonString(std::string(1, digit)) +
                   ",\"meaning\":" + JsonString(LinkStatusMeaning(digit)) +
                   ",\"aircraft\":" + std::to_string(h.plane_id) + "}";
        return "LINK " + std::string(1, digit) + " (" + std::string(LinkStatusMeaning(digit)) +
               "), aircraft " + std::to_string(h.plane_id) + " " + aircraft;
    }
    case Dtype::Heartbeat:
        // A heartbeat is printed as the server's shutdown notice.
        return json ? "{\"type\":\"shutdown\"}" : "SHUTDOWN the server is going away";
    case Dtype::Values:
        if (json)
            return "{\"type\":\"values\",\"aircraft\":" + std::to_string(h.plane_id) +
                   ",\"device\":" + std::to_string(h.deviceno) +
                   ",\"values\":" + JsonString(AsText(message.payload)) + "}";
        return "VALUES aircraft " + std::to_string(h.plane_id) + " device " + std::to_string(h.deviceno) +
               ": " + Printable(AsText(message.payload));
    // Only the frame's display number and size are printed, never its bytes.
    case Dtype::Frame:
        if (json)
            return "{\"type\":\"frame\",\"mfcd\":" + std::to_string(h.deviceno) +
                   ",\"bytes\":" + std::to_string(h.dsize) + "}";
        return "FRAME MFCD " + std::to_string(h.deviceno) + ", " + std::to_string(h.dsize) + " bytes of JPEG";
    case Dtype::Indication: {
        if (const int rows = PageRows(h); rows > 0) {
            const PageText page = DecodePage(message.payload, rows);
            const char* name = rows == 10 ? "CDU" : "DED";
            if (json)
                return std::string("{\"type\":\"page\",\"page\":\"") + name +
                       "\",\"aircraft\":" + std::to_string(h.plane_id) +
                       ",\"device\":" + std::to_string(h.deviceno) + ",\"rows\":" + JsonArray(page.rows) +
                       ",\"inverse\":" + JsonArray(page.inverse) + "}";
            std::string out = std::string(name) + " page, aircraft " + std::to_string(h.plane_id) + " " +
                              aircraft + " (^ marks inverse cells)\n+------------------------+";
            for (std::size_t r = 0; r < page.rows.size(); ++r) {
                out += "\n|" + page.rows[r] + "|";
                if (!page.inverse[r].empty())
                    out += "\n " + page.inverse[r].substr(0, page.inverse[r].find_last_not_of(' ') + 1);
            }
            return out + "\n+------------------------+";
        }
        // An indication that is not a page is printed as plain text.
        if (json)
            return "{\"type\":\"text\",\"aircraft\":" + std::to_string(h.plane_id) +
                   ",\"device\":" + std::to_string(h.deviceno) +
                   ",\"text\":" + JsonString(AsText(message.payload)) + "}";
        return "TEXT aircraft " + std::to_string(h.plane_id) + " device " + std::to_string(h.deviceno) +
               ": " + Printable(AsText(message.payload));
    }
    default:
        if (json) return "{\"type\":\"other\"," + HeaderFields(h) + "}";
        return "MESSAGE dtype " + std::to_string(h.dtype) + " aircraft " + std::to_string(h.plane_id) +
               " device " + std::to_string(h.deviceno) + ", " + std::to_string(h.dsize) + " bytes";
    }
}

} // namespace vantrel
