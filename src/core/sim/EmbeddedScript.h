#pragma once
#include <string_view>

namespace vantrel {
// The export script as shipped, embedded from script/SONDREL.lua at build time.
extern const std::string_view kEmbeddedScript;
} // namespace vantrel
