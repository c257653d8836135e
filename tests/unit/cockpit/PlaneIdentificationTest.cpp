/*
 * Tests IdentifyPlane, which takes the element names of a parsed indication list and a device
 * number and returns a plane number, or 0 when nothing matches. A table of hand-built lists pins
 * how names are compared with each device's signatures. Captured dumps check real input through
 * ParseIndicationText, and a threaded case checks that concurrent first calls agree.
 */
#include "core/cockpit/PlaneIdentification.h"

#include "TestSupport.h"
#include "core/cockpit/IndicationParser.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// Builds a list with one element per name, in the given order, for cases that need no parsing.
IndicationList listOf(std::initializer_list<const char*> names) {
    IndicationList list;
    for (const char* n : names)
        list.Append(n);
    return list;
}

// One table row: the device number passed in, the element names in list order, and the plane
// expected back.
struct IdCase {
    int device;
    std::vector<const char*> names;
    int plane;
};

TEST(PlaneIdentification, SignatureTable) {
    const IdCase cases[] = {
        {6, {"UHF Mode Rotary_placeholder", "UHF Mode Rotary"}, 6},
        {6, {"COM 1 Mode"}, 0},
        {6, {"UFC_MainDummy", "UFC_mask", "UFC_OptionDisplay1"}, 1},
        {3, {"LowerLeftCornerCDU", "anything"}, 2},
        {3, {"Background_Mask", "MENU_1__id:1"}, 1},
        {3, {"UFC_DISPLAY"}, 3},
        {3, {"LowerLeftCornerCDUx"}, 0}, // longer than the signature name
        {2, {"Background_Mask"}, 1},     // compared over the one element only
        {2, {"fr"}, 4},
        {4, {"Background"}, 1},      // a prefix counts as equal
        {4, {"Background_Mask"}, 1}, // the F/A-18C entry comes first
        {4, {"Background_Mask", "HSDCenter"}, 6},
        {4, {"Background_Mask", "Placeholder_FLCS", "x"}, 6},
        {4, {"frame", "txt_1", "txt_2"}, 4},
        {5, {"Background_Mask", "SMS_INV_Pylon4_Lvl1"}, 6},
        {5, {"Background_Mask", "Unknown"}, 0},
        {5, {"txt_RPM_R", "txt_RPM_L"}, 1},
        {1, {"HUD_glass", "left_reflection"}, 6}, // "HUD_glass" also fits plane 1, the next name does not
        {1, {"HUD_glass"}, 1},
        {1, {"lower_left_corner", "Background", "2.lower_left_corner"}, 2},
        {1, {"total_field_of_view", "hardware_glass_base"}, 4},
        {6, {"CenterOrigin", "2.CenterOrigin"}, 2},
        {7, {"txt_UP", "txt_DOWN1"}, 2},
        {8, {"UHF Mode Rotary_placeholder"}, 0},
        {0, {"MPCDL"}, 0},
    };
    // The list is rebuilt for each case so that no case sees another case's elements.
    for (const IdCase& c : cases) {
        IndicationList list;
        for (const char* n : c.names)
            list.Append(n);
        EXPECT_EQ(IdentifyPlane(list, c.device), c.plane) << "device " << c.device << " first " << c.names[0];
    }
    // An empty list matches no signature for either device, so the result is 0.
    EXPECT_EQ(IdentifyPlane(IndicationList{}, 6), 0);
    EXPECT_EQ(IdentifyPlane(IndicationList{}, 4), 0);
}

TEST(PlaneIdentification, RealDumps) {
    struct DumpCase {
        const char* file;
        int device;
        int plane;
    };
    for (const DumpCase& d : {DumpCase{"indication/a10c_WAYPT.txt", 3, 2},
                              DumpCase{"indication/reconstructed/fa18c_UFC.reconstructed.txt", 6, 1},
                              DumpCase{"indication/f16c_COM_2.txt", 6, 0},
                              DumpCase{"indication/ka50_ind4_multiline_parser_edgecase.txt", 4, 4}}) {
        // A dump that fails to parse ends the whole test here, because ASSERT returns from the
        // test body and skips the remaining dumps.
        auto list = ParseIndicationText(test::ReadFileBytes(test::TestDataPath(d.file)));
        ASSERT_TRUE(list) << d.file;
        EXPECT_EQ(IdentifyPlane(*list, d.device), d.plane) << d.file;
    }
}

// Four threads call IdentifyPlane on one shared list at once, and each must still return 2, the
// same as the single-threaded table case.
TEST(PlaneIdentification, FirstUseFromSeveralThreads) {
    IndicationList list = listOf({"LowerLeftCornerCDU"});
    std::array<int, 4> got{};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = IdentifyPlane(list, 3); });
    for (auto& t : threads)
        t.join();
    for (int g : got)
        EXPECT_EQ(g, 2);
}

} // namespace
} // namespace vantrel
