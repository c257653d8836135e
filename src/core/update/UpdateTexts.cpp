/*
 * Fetches the update dialog's texts from the string table in a given language, filling in the
 * version where a text takes one.
 */
#include "core/update/UpdateTexts.h"

namespace vantrel::update_text {

std::string Text(StringId id, Language lang) { return std::string(LoadString(id, lang)); }

std::string WithVersion(StringId id, Language lang, const std::string& version) {
    return FillIn(LoadString(id, lang), {version});
}

}  // namespace vantrel::update_text
