// Feeds arbitrary bytes to the layout file reader; whatever it makes of them must be written
// in a form that reads back to exactly the same bytes.
#include "core/layout/LayoutFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string written = vantrel::SerializeLayout(vantrel::ParseLayout(bytes));
    if (vantrel::SerializeLayout(vantrel::ParseLayout(written)) != written) std::abort();
    return 0;
}
