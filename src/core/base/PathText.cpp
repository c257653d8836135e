#include "core/base/PathText.h"

#include <exception>

namespace vantrel {

// Windows converts to and from UTF-16 and throws on text that is not UTF-8 (or a name that is not
// UTF-16); such a text names no path, and such a name has no text.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    try {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::exception&) {
        return {};
    }
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace vantrel
