#pragma once
#include "core/cockpit/IndicationList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

constexpr std::size_t kIndicationHeaderSize = 28;

// "name,value,name,NULL,..." : every element's name and value text (all lines), "NULL" for none.
std::string FlattenIndicationText(const IndicationList& list);

// The UFC text message for clients: the received 28-byte header with plane_id 1, stype 2 and
// dsize set to the text length, followed by the flattened text (no terminating NUL).
std::vector<std::uint8_t>
FlattenIndication(const IndicationList& list,
                  std::span<const std::uint8_t, kIndicationHeaderSize> receivedHeader);

} // namespace vantrel
