#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "core/platform/FalconSharedMemory.h"

namespace vantrel {

// One record of the bridge file that vantrel-bms-bridge.exe writes (see BmsBridgeFormat.h).
struct BmsBridgeRecord {
    std::uint32_t sequence = 0;
    bool areasOpen = false;  // the bridge had both shared-memory areas open for this copy
    DedBlocks ded;
};

// The record in the bytes of the file; nothing when the size, the magic or the version is wrong,
// or when the two sequence numbers differ (read while being written).
std::optional<BmsBridgeRecord> ParseBmsBridgeRecord(std::span<const std::uint8_t> bytes);

} // namespace vantrel
