/*
 * Parses arbitrary bytes as a Lua options script; when that succeeds, one nested value is set and
 * read, and the written text must parse again and write out byte for byte the same.
 */
#include "core/sim/LuaScriptOption.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    vantrel::CLuaScriptOption options;
    if (options.Parse(text)) {
        options.SetValue("1", "[\"graphics\"]", "[\"width\"]");
        (void)options.GetValue("options", "[\"graphics\"]", "[\"width\"]");
        // What was written must read back to the same form.
        const std::string written = options.Write();
        vantrel::CLuaScriptOption again;
        if (!again.Parse(written) || again.Write() != written) __builtin_trap();
    }
    return 0;
}
