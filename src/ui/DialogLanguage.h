#pragma once
#include <QString>
#include <functional>

#include "core/contract/StringTable.h"

namespace vantrel {

// The language the program's dialogs open in when their opener does not name one: the
// controller's, while a DialogLanguageSource says so; English otherwise. GUI thread only.
Language DialogLanguage();

// Makes `source` the dialogs' language for its lifetime (the previous one comes back after).
class DialogLanguageSource {
public:
    explicit DialogLanguageSource(std::function<Language()> source);
    ~DialogLanguageSource();
    DialogLanguageSource(const DialogLanguageSource&) = delete;
    DialogLanguageSource& operator=(const DialogLanguageSource&) = delete;

private:
    std::function<Language()> previous_;
};

// A string-table text as a QString.
QString DialogText(StringId id, Language language);

} // namespace vantrel
