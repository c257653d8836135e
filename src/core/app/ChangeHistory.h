#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/contract/StringTable.h"

namespace vantrel {

// One published release of the program and what it brought, in both languages.
struct ReleaseNotes {
    std::string_view version;  // four numbers, "1.0.0.1"
    std::vector<std::string_view> english;
    std::vector<std::string_view> korean;
};

// Every release, newest first.
std::span<const ReleaseNotes> ProgramReleases();

// The change history text: for each release, newest first, "release <version>", a line of
// dashes, the numbered items and an empty line; every line ends with "\r\n" (the text goes
// into a multi-line edit as it stands).
std::string ChangeHistoryText(Language language);
std::string ChangeHistoryText(std::span<const ReleaseNotes> releases, Language language);

}  // namespace vantrel
