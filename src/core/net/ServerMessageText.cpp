/*
 * Turns decoded server messages into one-line descriptions for a person, or into single JSON
 * objects. FormatServerMessage picks the form by dtype. Page-sized indications from the A-10C CDU
 * or the F-16C DED are laid out by PageRows and DecodePage as a 24-column grid with inverse marks.
 * Other payload text goes through Printable or JsonString, so control and non-ASCII bytes never
 * reach the output raw.
 */
#include "core/net/ServerMessageText.h"

#include "core/net/MessageBuilders.h"
#include "core/net/PlaneNames.h"

#include <cstdio>

namespace vantrel {
namespace {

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

// Every byte outside printable ASCII becomes '?', one for one, so the text keeps its length.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return out;
}

std::string HeaderFields(const MessageHeader& h) {
    return "\"dtype\":" + std::to_string(h.dtype) + ",\"aircraft\":" + std::to_string(h.plane_id) +
           ",\"device\":" + std::to_string(h.deviceno) + ",\"size\":" + std::to_string(h.dsize);
}

// Each item is escaped through JsonString; an empty vector gives "[]".
std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + JsonString(items[i]);
    return out + "]";
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u > 0x7E) {
            // Bytes above ASCII are the simulator's own code page, not UTF-8: escaped one by one.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int PageRows(const MessageHeader& h) {
    // Only a payload of exactly kPageSize counts as a page. The row count doubles as the page
    // kind, 10 for the CDU and 5 for the DED, and FormatServerMessage relies on that.
    if (h.dtype != Dtype::Indication || h.dsize != kPageSize) return 0;
    if (h.plane_id == PlaneId::A10C && h.deviceno == DeviceNo::A10Cdu) return 10;
    if (h.plane_id == PlaneId::F16C && h.deviceno == DeviceNo::F16Ded) return 5;
    return 0;
}

PageText DecodePage(std::span<const std::uint8_t> payload, int rows) {
    PageText page;
    constexpr int kColumns = 24;
    for (int r = 0; r < rows; ++r) {
        std::string line(kColumns, ' ');
        std::string marks(kColumns, ' ');
        bool anyInverse = false;
        for (int c = 0; c < kColumns; ++c) {
            // Each cell is two bytes, character then attribute, so row 1, column 2 starts at
            // (1*24+2)*2 = 52.
            const std::size_t at = static_cast<std::size_t>((r * kColumns + c) * 2);
            // Stops when a cell's two bytes are not both present, so a short payload leaves the
            // rest of the row blank.
            if (at + 1 >= payload.size()) break;
            const std::uint8_t character = payload[at];
            const std::uint8_t attribute = payload[at + 1];
            // A zero character leaves the blank in place; other bytes outside printable ASCII show
            // as '?'.
            if (character != 0)
                line[static_cast<std::size_t>(c)] =
                    (character >= 0x20 && character <= 0x7E) ? static_cast<char>(character) : '?';
            if (attribute & 1) {
                marks[static_cast<std::size_t>(c)] = '^';
                anyInverse = true;
            }
        }
        page.rows.push_back(line);
        // A row without inverse cells gets an empty marks string. The text form skips that row of
        // marks, and the JSON form shows it as "".
        page.inverse.push_back(anyInverse ? marks : std::string());
    }
    return page;
}

std::string FormatServerMessage(const ServerMessage& message, bool json) {
    const MessageHeader& h = message.header;
    const std::string aircraft(PlaneDisplayName(h.plane_id));
    switch (h.dtype) {
    case Dtype::LinkStatus: {
        // An empty payload shows as '?', which LinkStatusMeaning reports as "unknown".
        const char digit = message.payload.empty() ? '?' : static_cast<char>(message.payload[0]);
        if (json)
            return "{\"type\":\"link\",\"status\":" + JsonString(std::string(1, digit)) +
                   ",\"meaning\":" + JsonString(LinkStatusMeaning(digit)) +
                   ",\"aircraft\":" + std::to_string(h.plane_id) + "}";
        return "LINK " + std::string(1, digit) + " (" + std::string(LinkStatusMeaning(digit)) +
               "), aircraft " + std::to_string(h.plane_id) + " " + aircraft;
    }
    // A heartbeat-type message from the server is presented as its shutdown notice.
    case Dtype::Heartbeat:
        return json ? "{\"type\":\"shutdown\"}" : "SHUTDOWN the server is going away";
    case Dtype::Values:
        if (json)
            return "{\"type\":\"values\",\"aircraft\":" + std::to_string(h.plane_id) +
                   ",\"device\":" + std::to_string(h.deviceno) +
                   ",\"values\":" + JsonString(AsText(message.payload)) + "}";
        return "VALUES aircraft " + std::to_string(h.plane_id) + " device " + std::to_string(h.deviceno) +
               ": " + Printable(AsText(message.payload));
    case Dtype::Frame:
        // Frames are JPEG data, so only the MFCD number and the byte count are reported.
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
        if (json)
            return "{\"type\":\"text\",\"aircraft\":" + std::to_string(h.plane_id) +
                   ",\"device\":" + std::to_string(h.deviceno) +
                   ",\"text\":" + JsonString(AsText(message.payload)) + "}";
        return "TEXT aircraft " + std::to_string(h.plane_id) + " device " + std::to_string(h.deviceno) +
               ": " + Printable(AsText(message.payload));
    }
    // For unrecognised dtypes, only the header numbers are shown, never the payload.
    default:
        if (json) return "{\"type\":\"other\"," + HeaderFields(h) + "}";
        return "MESSAGE dtype " + std::to_string(h.dtype) + " aircraft " + std::to_string(h.plane_id) +
               " device " + std::to_string(h.deviceno) + ", " + std::to_string(h.dsize) + " bytes";
    }
}

} // namespace vantrel
