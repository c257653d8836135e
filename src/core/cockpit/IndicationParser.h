#pragma once
#include "core/cockpit/IndicationList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// Hash that decides whether two element names of one text are "the same name" for numbering.
std::uint64_t NameHash(std::string_view trimmedName);

// Parses the text that the simulator's list_indication returns. Nothing when the text is empty,
// breaks the separator/name/value/brace order, or holds no element. The input is not modified.
// Safe to call from several threads at once: the duplicate-name counts belong to each call.
std::optional<IndicationList> ParseIndicationText(const char* text, std::size_t length);
inline std::optional<IndicationList> ParseIndicationText(std::string_view text) {
    return ParseIndicationText(text.data(), text.size());
}

} // namespace vantrel
