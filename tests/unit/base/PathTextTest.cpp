#include "core/base/PathText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// Each UTF-8 name becomes the same path as its UTF-32 spelling (converted by another route),
// names a real file by that name, and comes back as the same text.
TEST(PathText, NonAsciiNamesRoundTripAndNameRealFiles) {
    const std::pair<std::string, std::u32string> cases[] = {
        {"M\xc3\xbcller", U"M\u00fcller"},
        {"Saved Games \xd0\x9f\xd0\xb8\xd0\xbb\xd0\xbe\xd1\x82", U"Saved Games \u041f\u0438\u043b\u043e\u0442"},
        {"\xe9\xa3\x9e\xe8\xa1\x8c\xe5\x91\x98", U"\u98de\u884c\u5458"},
        {"jet \xe2\x9c\x88 \xf0\x9f\x9b\xa9", U"jet \u2708 \U0001F6E9"},  // beyond 16 bits: a surrogate pair on Windows
        {"DCS.openbeta", U"DCS.openbeta"},
    };
    test::TempDir dir;
    for (const auto& [utf8, utf32] : cases) {
        const fs::path path = PathFromUtf8(utf8);
        EXPECT_EQ(path, fs::path(utf32)) << utf8;
        EXPECT_EQ(Utf8FromPath(path), utf8);
        EXPECT_TRUE(std::ofstream(dir.path() / path).good()) << utf8;
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) found.push_back(Utf8FromPath(entry.path().filename()));
    for (const auto& [utf8, utf32] : cases)
        EXPECT_NE(std::find(found.begin(), found.end(), utf8), found.end()) << utf8;
    EXPECT_EQ(Utf8FromPath(PathFromUtf8("a/M\xc3\xbcller/b")), "a/M\xc3\xbcller/b");
}

TEST(PathText, TextThatIsNotUtf8NeverThrows) {
    EXPECT_NO_THROW(PathFromUtf8("bad \xff\xfe byte"));
    EXPECT_NO_THROW(PathFromUtf8(std::string("\xc3", 1)));
}

}  // namespace
}  // namespace vantrel
