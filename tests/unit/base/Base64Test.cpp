#include <gtest/gtest.h>

#include "core/base/Base64.h"

namespace vantrel {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64, RoundTripsTheStandardVectors) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        std::string bytes(plain);
        EXPECT_EQ(EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), encoded);
        auto decoded = DecodeBase64(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(Text(*decoded), plain);
    }
    const uint8_t all[] = {0x00, 0xFF, 0xFB, 0xEF, 0x3E, 0x3F};
    EXPECT_EQ(EncodeBase64(all, sizeof all), "AP/77z4/");
}

TEST(Base64, RefusesAnythingButCanonicalText) {
    const char* refused[] = {
        "Zg",        // no padding
        "Zh==",      // bits left over by the padding are not zero
        "Zm9=",      // the same with one padding letter
        "Zm9v!A==",  // a letter outside the alphabet
        "Zg==Zg==",  // padding in the middle
        "=Zm9",      // padding first
        "Zm9v\n",    // a line feed where blanks are not skipped
        "Zm-_",      // the URL alphabet
    };
    for (const char* text : refused) EXPECT_FALSE(DecodeBase64(text)) << text;
    auto pasted = DecodeBase64(" Zm9v\r\nYmFy\t", true);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Text(*pasted), "foobar");
}

}  // namespace
}  // namespace vantrel
