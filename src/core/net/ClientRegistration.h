#pragma once
// What a client's registration message asks for: one aircraft and the devices it wants.
#include "core/protocol/MessageHeader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

struct ClientRegistration {
    std::int32_t aircraft = 0;                // 0 when the message named no aircraft 1..7
    std::vector<std::uint32_t> subscriptions; // sorted, no duplicates

    bool operator==(const ClientRegistration&) const = default;
};

// True when a register message is acted on at all: its payload starts with "1" (the single form)
// or it carries a list (deviceno 999). Other register messages leave the client as it was.
bool IsRegistrationRequest(const MessageHeader& header, std::span<const std::uint8_t> payload);

// The registration that replaces the client's previous one. A single registration (dsize 1)
// subscribes deviceno; for the F/A-18C the UFC device also brings MFCD 2 frames, which its
// companion page shows beside the UFC. Any other dsize is a subscription list.
ClientRegistration RegistrationFrom(const MessageHeader& header, std::span<const std::uint8_t> payload);

} // namespace vantrel
