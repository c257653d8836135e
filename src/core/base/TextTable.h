#pragma once
#include <string>
#include <vector>

namespace vantrel {

// A report list as exported: column titles and rows of cell texts, all UTF-8.
struct TextTable {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
};

} // namespace vantrel
