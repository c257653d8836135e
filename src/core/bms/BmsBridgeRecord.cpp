/*
 * Checks one fixed-size record of the bridge file, rejecting it on any wrong size, magic, version,
 * sequence pair or area flag. Otherwise it copies the sequence number, the area flag and the DED
 * text and marks into a BmsBridgeRecord.
 */
#include "core/bms/BmsBridgeRecord.h"

#include <algorithm>
#include <cstring>

#include "core/protocol/BmsBridgeFormat.h"

namespace vantrel {

namespace {
// Reads four bytes as a little-endian unsigned number, whatever the host's byte order.
std::uint32_t Get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
}  // namespace

std::optional<BmsBridgeRecord> ParseBmsBridgeRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != VBMS_RECORD_SIZE) return std::nullopt;
    if (std::memcmp(bytes.data(), VBMS_MAGIC, 4) != 0) return std::nullopt;
    if (Get32(bytes.data() + VBMS_OFFSET_VERSION) != VBMS_VERSION) return std::nullopt;
    BmsBridgeRecord record;
    record.sequence = Get32(bytes.data() + VBMS_OFFSET_SEQUENCE);
    // This check runs before any DED bytes are copied, so a torn record yields nothing at all.
    if (Get32(bytes.data() + VBMS_OFFSET_SEQUENCE_TAIL) != record.sequence) return std::nullopt;
    const std::uint32_t areas = Get32(bytes.data() + VBMS_OFFSET_AREAS);
    // Any area value other than 0 or 1 rejects the record.
    if (areas > 1) return std::nullopt;
    record.areasOpen = areas == 1;
    std::copy_n(bytes.data() + VBMS_OFFSET_TEXT, VBMS_DED_BYTES, record.ded.text.begin());
    std::copy_n(bytes.data() + VBMS_OFFSET_MARKS, VBMS_DED_BYTES, record.ded.marks.begin());
    return record;
}

} // namespace vantrel
