#pragma once
#include <string_view>

namespace vantrel {

// The options file that "restore to original options" puts back: line feeds only.
std::string_view OptionsTemplate();

} // namespace vantrel
