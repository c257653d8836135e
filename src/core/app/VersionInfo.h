#pragma once
#include <cstdint>
#include <string>

namespace vantrel {

// The program's version: four numbers packed into one value (first number in the high byte,
// each taken modulo 256), and the text shown as caption and tray tip.
struct VersionInfo {
    int parts[4] = {0, 0, 0, 0};
    bool valid = false;

    // Splits a product version string at '.', ',' and ' ' into four decimal numbers; fewer
    // than four numbers leaves it invalid (value 0).
    static VersionInfo Parse(const std::string& productVersion);
    static VersionInfo OfThisBuild();

    uint32_t Value() const;
    // "%s v%d.%d.%d.%d" with the product name.
    std::string Text(const std::string& productName) const;
};

}  // namespace vantrel
