/*
 * Checks that Trim strips ASCII white space at both ends only and that case folding touches ASCII
 * letters only.
 */
#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Text, TrimTakesAsciiSpaceFromBothEndsOnly) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  sha256 abc \r", "sha256 abc"},
        {"\ttable inet filter {\n", "table inet filter {"},
        {"a  b", "a  b"},
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},  // a UTF-8 no-break space is not ASCII space
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Trim(in), out) << '"' << in << '"';
}

TEST(Text, CaseIsFoldedForAsciiLettersAlone) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("DCS.exe", "dcs.EXE"));
    // Strings of different lengths compare unequal, even when one is a prefix of the other.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("DCS.exe", "DCS.ex"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));  // É and é stay different
    EXPECT_EQ(AsciiLower("Saved Games/DCS.OpenBeta"), "saved games/dcs.openbeta");
}

}  // namespace
}  // namespace vantrel
