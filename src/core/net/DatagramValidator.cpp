/*
 * Splits a text datagram from the simulator-side script into comma-separated fields and fills a
 * message header from them. The verdict moves from Ignored to Rejected once the size check and the
 * comma after the tag pass. It reaches Accepted only after the tag, the major version, the source
 * type and the data type all check out. A heartbeat stops after plane_id; other types also read
 * deviceno and dsize and keep the rest as payload.
 */
#include "core/net/DatagramValidator.h"

#include "core/protocol/LeadingInteger.h"

namespace vantrel {
namespace {

// Walks the comma-separated fields of a datagram. A field that is missing reads as empty text
// (and so as the number 0).
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : text_(text) {}

    std::string_view Next() {
        // Once the last field has been taken, pos_ sits past the end, so every later call yields
        // an empty field: "A,1" gives "A", then "1", then "" on each further call.
        if (pos_ > text_.size()) return {};
        const std::size_t comma = text_.find(',', pos_);
        const std::size_t end = comma == std::string_view::npos ? text_.size() : comma;
        std::string_view field = text_.substr(pos_, end - pos_);
        // A final field moves pos_ to size + 1 rather than size. This tells an ended text apart
        // from one whose trailing comma still leaves an empty field to read.
        pos_ = comma == std::string_view::npos ? text_.size() + 1 : comma + 1;
        return field;
    }
    std::int64_t NextNumber() { return ReadLeadingInteger(Next()).value; }
    // The bytes after the comma that ended the last field; empty when no comma ended it.
    std::string_view Rest() const { return pos_ > text_.size() ? std::string_view{} : text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

DatagramResult ValidateDatagram(std::string_view datagram) {
    DatagramResult result;
    // The size is checked before indexing, so a short datagram is Ignored without being read past
    // its end.
    if (datagram.size() < kMinDatagramSize || datagram[kMessageTagSize] != ',') return result;

    result.verdict = DatagramVerdict::Rejected;
    FieldCursor fields(datagram);
    if (!fields.Next().starts_with(kMessageTag)) return result;
    const std::int64_t major = fields.NextNumber();
    if (major != kProtocolVersionMajor) return result;
    const std::int64_t minor = fields.NextNumber(); // not checked: any minor version is accepted
    const std::int64_t stype = fields.NextNumber();
    if (stype != Stype::FromSimulator) return result;
    const std::int64_t dtype = fields.NextNumber();
    if (dtype < Dtype::FirstFromSimulator || dtype > Dtype::LastFromSimulator) return result;

    MessageHeader& h = result.header;
    h = InitMessageHeader();
    h.version_major = static_cast<std::uint16_t>(major);
    h.version_minor = static_cast<std::uint16_t>(minor);
    h.stype = static_cast<std::uint32_t>(stype);
    h.dtype = static_cast<std::uint32_t>(dtype);
    // The casts keep only the low bits of a larger number: a plane_id of 70000 becomes 4464.
    h.plane_id = static_cast<std::uint16_t>(fields.NextNumber());
    if (dtype != Dtype::Heartbeat) {
        h.deviceno = static_cast<std::uint16_t>(fields.NextNumber());
        h.dsize = static_cast<std::uint32_t>(fields.NextNumber());
        result.payload = fields.Rest();
    }
    result.verdict = DatagramVerdict::Accepted;
    return result;
}

DatagramResult ValidateDatagram(std::span<const std::uint8_t> datagram) {
    // The bytes are viewed, not copied, so an accepted payload points into the caller's buffer and
    // is valid only as long as that buffer.
    return ValidateDatagram(
        std::string_view(reinterpret_cast<const char*>(datagram.data()), datagram.size()));
}

} // namespace vantrel
