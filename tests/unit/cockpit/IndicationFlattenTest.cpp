/*
 * Tests FlattenIndicationText and FlattenIndication. The first writes an IndicationList as
 * comma-separated name,value text, with NULL for an element that has no value. The second puts
 * that text after a 28-byte header copied from a received one, with its type, plane and size
 * fields rewritten. A last test runs ParseIndicationText on several threads at once to show that
 * duplicate-name numbering is kept per parse.
 */
#include "core/cockpit/IndicationFlatten.h"

#include "TestSupport.h"
#include "core/cockpit/IndicationParser.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// FlattenIndication copies this header; the test expects only bytes 12, 20-21 and 24-25 to change.
std::array<std::uint8_t, 28> receivedHeader() {
    // "dcsworld", 2.0, stype 1, dtype 2, plane 0, device 6, dsize 999
    std::array<std::uint8_t, 28> h{'d', 'c', 's', 'w', 'o', 'r', 'l', 'd', 2, 0, 0,    0, 1, 0,
                                   0,   0,   2,   0,   0,   0,   0,   0,   6, 0, 0xE7, 3, 0, 0};
    return h;
}

// Values are copied as they are, line feed included. A lone valueless element gives "only,NULL"
// with no trailing comma.
TEST(IndicationFlatten, NamesValuesAndNull) {
    IndicationList list;
    list.Append("A").value.emplace().text = "1";
    list.Append("B");
    list.Append("C").value.emplace().text = "x\ny";
    EXPECT_EQ(FlattenIndicationText(list), "A,1,B,NULL,C,x\ny");
    IndicationList single;
    single.Append("only");
    EXPECT_EQ(FlattenIndicationText(single), "only,NULL");
}

TEST(IndicationFlatten, MessageCarriesTheReceivedHeaderWithUfcFields) {
    IndicationList list;
    list.Append("A").value.emplace().text = "1";
    list.Append("B");
    auto h = receivedHeader();
    std::vector<std::uint8_t> msg = FlattenIndication(list, h);
    const std::string text = "A,1,B,NULL";
    // The message is the header followed by the 10-byte text "A,1,B,NULL". The size 10 fits in
    // byte 24, so byte 25 is 0.
    ASSERT_EQ(msg.size(), 28 + text.size());
    std::array<std::uint8_t, 28> expected = h;
    expected[12] = 2; // stype from the server
    expected[20] = 1; // plane 1
    expected[21] = 0;
    expected[24] = static_cast<std::uint8_t>(text.size()); // dsize
    expected[25] = 0;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), msg.begin()));
    EXPECT_EQ(std::string(msg.begin() + 28, msg.end()), text);
}

TEST(IndicationFlatten, ReconstructedUfcPage) {
    auto list = ParseIndicationText(
        test::ReadFileBytes(test::TestDataPath("indication/reconstructed/fa18c_UFC.reconstructed.txt")));
    ASSERT_TRUE(list);
    std::string text = FlattenIndicationText(*list);
    // rfind with start position 0 is a starts-with check: the flattened page must begin with these
    // three pairs.
    EXPECT_EQ(text.rfind("UFC_MainDummy,NULL,UFC_mask,NULL,UFC_OptionDisplay1,GRCV,", 0), 0u) << text;
    EXPECT_NE(text.find("UFC_ScratchPadNumberDisplay,257.000,"), std::string::npos) << text;
}

// Four threads each parse the same 50-element text 200 times. Each thread writes only its own slot
// of ok, and the slots are read after every join.
TEST(IndicationParser, ParsesOnSeveralThreadsAtOnce) {
    // Each parse keeps its own duplicate-name counts, so concurrent parses number alike.
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "----\nWINDTemp\n" + std::to_string(i) + "\n";
    std::vector<std::thread> threads;
    std::array<bool, 4> ok{};
    for (std::size_t t = 0; t < ok.size(); ++t) {
        threads.emplace_back([&, t] {
            bool good = true;
            for (int round = 0; round < 200; ++round) {
                auto list = ParseIndicationText(text);
                // Once good turns false it stays false, and the && stops any further check that
                // round. The fiftieth repeat must be named "50.WINDTemp" on every round.
                good = good && list && list->size() == 50 && (*list)[49].name == "50.WINDTemp";
            }
            ok[t] = good;
        });
    }
    for (auto& th : threads)
        th.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
}

} // namespace
} // namespace vantrel
