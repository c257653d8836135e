#include "core/update/UpdateTexts.h"

namespace vantrel::update_text {

std::string Text(StringId id, Language lang) { return std::string(LoadString(id, lang)); }

std::string WithVersion(StringId id, Language lang, const std::string& version) {
    std::string text = Text(id, lang);
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, version);
    return text;
}

}  // namespace vantrel::update_text
