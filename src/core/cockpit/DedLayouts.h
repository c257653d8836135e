#pragma once
#include "core/cockpit/DedRenderer.h"

#include <span>
#include <string_view>

namespace vantrel::ded {

// One placement: the element with this exact name goes to (row, column) with the attribute.
struct Rule {
    int row;
    int column;
    std::string_view name;
    int attribute;
};

// One page-selection test; an empty field is not tested. anyValue: V1 must exist, whatever it is.
struct PageTest {
    std::string_view n1;
    std::string_view v1;
    std::string_view n2;
    std::string_view n3;
    bool anyValue;
    DedPage page;
};

std::span<const Rule> PageRules(DedPage page);
std::span<const PageTest> PageTests();

} // namespace vantrel::ded
