#pragma once
// Data the web client takes from the program's own tables rather than keeping copies: the ICP
// keypad's keys with their simulator commands, the texts, the aircraft names.
#include "core/contract/StringId.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// What one device may show of the page ("?show=<id>"), with the name the window gives it.
struct PageRole {
    std::string_view id;
    StringId text;
};
std::span<const PageRole> PageRoles();

// (path, JSON text) of each data file.
std::vector<std::pair<std::string, std::string>> ProgramWebData();

// The page's texts in English ("en") and Korean ("ko") from the program's string table.
std::string PageTextsJson();

// The F-16C keypad: each key's label, its ICP key index, and the clickable action it sends.
std::string F16KeypadJson();

// The bezel buttons and keypads of each aircraft, each control with its accessible name ("Left
// MFD OSB 6") and the cockpit device and commands it sends on press and release.
std::string CockpitPanelsJson();

// The aircraft's names by their codes ("6": "F-16C").
std::string PlaneNamesJson();

} // namespace vantrel
