/*
 * Scans a growing byte buffer for the ICP's three message prefixes. It cuts out each complete
 * message and keeps an unfinished tail for the next Feed. Numbers inside events are read from
 * fixed byte positions.
 */
#include "core/serial/IcpMessageStream.h"

#include "core/protocol/LeadingInteger.h"

namespace vantrel {
namespace {

constexpr std::string_view kLinePrefix = "@4LCD";
constexpr std::string_view kKeyPrefix = "$6[";
constexpr std::string_view kWheelPrefix = "#6[";
constexpr std::size_t kLineSize = 6;
constexpr std::size_t kEventSize = 8;
// Kept bytes of an unfinished message never exceed one message; anything longer is noise.
constexpr std::size_t kLongestMessage = 8;

enum class Match { None, Partial, Line, Key, Wheel };

// How the bytes at the start of rest relate to one message prefix.
Match PrefixMatch(std::string_view rest, std::string_view prefix, Match full) {
    std::size_t n = rest.size() < prefix.size() ? rest.size() : prefix.size();
    // Only the bytes present are compared, so a short tail such as "@4L" counts as Partial rather
    // than None.
    if (rest.substr(0, n) != prefix.substr(0, n)) return Match::None;
    return n < prefix.size() ? Match::Partial : full;
}

Match MatchAt(std::string_view rest) {
    // The three prefixes begin with different bytes, so at most one can match at a position.
    for (auto [prefix, kind] : {std::pair{kLinePrefix, Match::Line}, std::pair{kKeyPrefix, Match::Key},
                                std::pair{kWheelPrefix, Match::Wheel}}) {
        Match m = PrefixMatch(rest, prefix, kind);
        if (m != Match::None) return m;
    }
    return Match::None;
}

} // namespace

int ReadIcpNumber(std::string_view bytes) {
    LeadingInteger n = ReadLeadingInteger(bytes);
    return static_cast<int>(n.value);
}

std::vector<IcpMessage> IcpMessageStream::Feed(const std::uint8_t* data, std::size_t length) {
    std::vector<IcpMessage> out;
    if (data != nullptr) pending_.append(reinterpret_cast<const char*>(data), length);

    std::size_t pos = 0;
    while (pos < pending_.size()) {
        std::string_view rest = std::string_view(pending_).substr(pos);
        Match m = MatchAt(rest);
        if (m == Match::None) {
            // A byte that starts no prefix is dropped one at a time: "xx@4LCD6" skips two bytes,
            // then yields a line request for '6'.
            ++pos;
            continue;
        }
        if (m == Match::Partial) break;
        std::size_t size = m == Match::Line ? kLineSize : kEventSize;
        // A whole prefix with too few bytes after it also waits for more; the bytes after a prefix
        // are not checked.
        if (rest.size() < size) break;
        IcpMessage message;
        if (m == Match::Line) {
            message.kind = IcpMessage::Kind::LineRequest;
            message.selector = rest[5];
        } else {
            message.kind = m == Match::Key ? IcpMessage::Kind::Key : IcpMessage::Kind::Wheel;
            // Fixed positions: "$6[12x1x" gives key 12 with value 1, and "#6[07x35" gives wheel 7
            // with value 35.
            message.number = ReadIcpNumber(rest.substr(3, 2));
            message.value = ReadIcpNumber(m == Match::Key ? rest.substr(6, 1) : rest.substr(6, 2));
        }
        out.push_back(message);
        pos += size;
    }
    // Consumed and skipped bytes are removed together, leaving only the waiting tail.
    pending_.erase(0, pos);
    if (pending_.size() >= kLongestMessage) pending_.clear();
    return out;
}

} // namespace vantrel
