#include <gtest/gtest.h>

#include "core/web/QrCode.h"
#include "core/web/WebAddresses.h"

namespace vantrel {
namespace {

// Only the IP text is set; every other adapter field keeps its default.
AdapterView Adapter(const std::string& ip) {
    AdapterView view;
    view.info.ip.text = ip;
    return view;
}

TEST(WebAddresses, OneAddressPerListedAdapterOnceAndNoneWithoutAPort) {
    const std::vector<AdapterView> adapters = {Adapter("192.168.1.20"), Adapter(""), Adapter("0.0.0.0"),
                                               Adapter("10.0.0.5"), Adapter("192.168.1.20")};
    EXPECT_EQ(WebAddresses(adapters, 9101),
              (std::vector<std::string>{"http://192.168.1.20:9101/", "http://10.0.0.5:9101/"}));
    EXPECT_TRUE(WebAddresses(adapters, 0).empty());
}

TEST(WebAddresses, TheQrCodeIsASquareWithItsThreeFinderPatterns) {
    const QrCode code = EncodeQr("http://192.168.1.20:9101/");
    ASSERT_GE(code.size, 21);
    EXPECT_EQ((code.size - 21) % 4, 0); // 21 modules and 4 per version above 1
    // Each finder: a dark 7x7 ring around a light ring around a dark 3x3 centre.
    for (const auto& [top, left] : {std::pair{0, 0}, std::pair{0, code.size - 7}, std::pair{code.size - 7, 0}}) {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                // Distance from the finder's centre by the larger axis offset: 0 or 1 is the dark
                // centre, 2 the light ring and 3 the dark edge. For example r=1, c=4 gives
                // max(2,1)=2, which must be light.
                const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
                EXPECT_EQ(code.Dark(top + r, left + c), ring != 2) << top << "," << left << " " << r << "," << c;
            }
    }
}

} // namespace
} // namespace vantrel
