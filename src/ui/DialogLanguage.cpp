/*
 * Holds one function-local language source that DialogLanguage reads. Each DialogLanguageSource
 * swaps its own source in and puts the displaced one back when destroyed, so nested sources must
 * end in reverse order.
 */
#include "ui/DialogLanguage.h"

namespace vantrel {
namespace {
std::function<Language()>& Source() {
    static std::function<Language()> source;
    return source;
}
} // namespace

Language DialogLanguage() { return Source() ? Source()() : Language::English; }

DialogLanguageSource::DialogLanguageSource(std::function<Language()> source) : previous_(std::move(Source())) {
    Source() = std::move(source);
}

DialogLanguageSource::~DialogLanguageSource() { Source() = std::move(previous_); }

QString DialogText(StringId id, Language language) {
    const std::string_view text = LoadString(id, language);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vantrel
