/*
 * Turns a parsed indication list back into comma-joined name/value text. It then wraps that text
 * in a client message that reuses the received header with three fields overwritten.
 */
#include "core/cockpit/IndicationFlatten.h"

#include <algorithm>

namespace vantrel {
namespace {

// Writes the low bytes of value in little-endian order; value 2 with 4 bytes gives 02 00 00 00.
void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::string FlattenIndicationText(const IndicationList& list) {
    std::size_t total = 0;
    for (const IndicationElement& e : list)
        total += e.name.size() + (e.value ? e.value->text.size() : 4) + 2;
    std::string out;
    out.reserve(total);
    bool first = true;
    for (const IndicationElement& e : list) {
        // Commas go between elements, so there is no trailing comma; an empty list yields an empty
        // string.
        if (!first) out.push_back(',');
        first = false;
        out.append(e.name);
        out.push_back(',');
        if (e.value)
            out.append(e.value->text);
        else
            out.append("NULL");
    }
    return out;
}

std::vector<std::uint8_t>
FlattenIndication(const IndicationList& list,
                  std::span<const std::uint8_t, kIndicationHeaderSize> receivedHeader) {
    std::string text = FlattenIndicationText(list);
    // Every header byte not overwritten below is kept as received.
    std::vector<std::uint8_t> message(kIndicationHeaderSize + text.size());
    std::copy(receivedHeader.begin(), receivedHeader.end(), message.begin());
    PutLe(message.data() + 12, 2, 4); // stype: from the server
    PutLe(message.data() + 20, 1, 2); // plane_id: the UFC text is only sent for plane 1
    PutLe(message.data() + 24, static_cast<std::uint32_t>(text.size()), 4);
    std::copy(text.begin(), text.end(), message.begin() + kIndicationHeaderSize);
    return message;
}

} // namespace vantrel
