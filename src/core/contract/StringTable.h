#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/contract/StringId.h"

namespace vantrel {

// User-interface languages, by their Windows language ids.
enum class Language { English = 1033, Korean = 1042 };

// The program's user-interface texts, one table for GUI and headless alike. Every id has a text in
// both languages. Texts are UTF-8; some are printf formats and keep the same conversions, in the same
// order, in both languages.
//
// Ids below 1000 are the resource ids the program has always used. Ids from 1000 up are texts that
// had no resource id: 1000 + n is a platform or fallback variant of text n (1151: the firewall hint
// on Linux, 1230: the joystick text without a manufacturer); 1300-1311 are the system-menu and
// help-menu texts; 1400-1414 the export settings dialog's; 1700-1716 are the update dialog's texts;
// 1820-1824 the advanced options dialog's; 1900-1912 the export script installer's and the
// installed-games list's.
std::string_view LoadString(int id, Language lang); // empty view for an unknown id
inline std::string_view LoadString(StringId id, Language lang) { return LoadString(IdNumber(id), lang); }
bool HasString(int id);
std::span<const int> StringIds(); // every id, ascending
// The text with each "%s" replaced by the next of `values`, in order (empty once they run out).
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

} // namespace vantrel
