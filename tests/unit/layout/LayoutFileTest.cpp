/*
 * Checks the binary layout file format. SerializeLayout writes a 24-byte signature, a 100-byte
 * frames block, a 220-byte options block, a 32-bit item count and 532-byte items. ParseLayout
 * reads them back, falling back part by part when the bytes are damaged. Each block starts with
 * its own size field, and a wrong one discards only that block. A cut-off or invalid item ends the
 * item list. The file functions put the same bytes on disk, and UpdateDefaultViewportFlags derives
 * Layout::defaults from the enabled item names.
 */
#include "core/layout/LayoutFile.h"

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace vantrel {
namespace {

// Differs from the defaults in every block, including a reserved byte, so a round trip that
// dropped anything would compare unequal.
Layout SampleLayout() {
    Layout l;
    l.frames.canvasResolution = {1, 2, 3, 4};
    l.frames.screenResolution = {-1920, 0, 3840, 1080};
    l.frames.screenViewport = {-1920, 0, 3840, 1080};
    l.frames.screenMfcd = {3414, 0, 3840, 922};
    l.options.customKneeboard = 1;
    l.options.screenKneeboard = {10.5f, 20, 410, 620};
    l.options.useMfcd1 = 0;
    l.options.useMfcd2 = 1;
    l.options.reserved[0] = 0x5A; // a later format's field must survive a save
    l.items.push_back({1, "RIGHT_MFCD", {100, 200, 526, 661}});
    l.items.push_back({0, "MY_VIEW_\xED\x95\x9C", {0, 0, 50, 60}}); // non-ASCII survives as UTF-16
    UpdateDefaultViewportFlags(l);
    return l;
}

// These helpers move 4 bytes at an offset in host byte order; the UTF-16 checks below expect
// little-endian bytes.
uint32_t U32At(const std::string& b, size_t off) {
    uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}
float F32At(const std::string& b, size_t off) {
    float v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}
void PutU32(std::string& b, size_t off, uint32_t v) {
    std::memcpy(b.data() + off, &v, 4);
}
void PutF32(std::string& b, size_t off, float v) {
    std::memcpy(b.data() + off, &v, 4);
}

// Options follow the signature and frames at 24 + 100 = 124. The count follows at 124 + 220 = 344,
// and items begin after its 4 bytes, at 348.
constexpr size_t kOptions = 124;
constexpr size_t kCount = 344;
constexpr size_t kItems = 348;

TEST(LayoutFile, WritesTheDocumentedByteLayoutAndReadsItBack) {
    const Layout l = SampleLayout();
    const std::string b = SerializeLayout(l);
    // Each item is a 4-byte enabled field, 256 UTF-16 units (512 bytes) of name and a 16-byte
    // rectangle: 532 bytes in all.
    ASSERT_EQ(b.size(), kItems + 2 * 532);
    EXPECT_EQ(b.substr(0, 24), "Velk DCS Monitor Script#");
    EXPECT_EQ(U32At(b, 24), 100u);
    EXPECT_EQ(F32At(b, 28), 1.0f);             // canvas resolution left
    // After its size field the frames block holds 48 bytes of drawing rectangles, so screen
    // resolution starts at 24 + 4 + 48 = 76.
    EXPECT_EQ(F32At(b, 24 + 52), -1920.0f);    // screen resolution left
    EXPECT_EQ(F32At(b, 24 + 84 + 8), 3840.0f); // screen MFCD right
    EXPECT_EQ(U32At(b, kOptions), 220u);
    EXPECT_EQ(U32At(b, kOptions + 4), 1u);
    EXPECT_EQ(F32At(b, kOptions + 24), 10.5f);
    // Within the options block, 4 holds the knee board switch and 24 the screen knee board. 40 and
    // 44 hold the two MFCD switches, 48 the initialised marker, and the reserved bytes start at
    // 52.
    EXPECT_EQ(U32At(b, kOptions + 40), 0u);
    EXPECT_EQ(U32At(b, kOptions + 44), 1u);
    EXPECT_EQ(U32At(b, kOptions + 48), 1u);
    EXPECT_EQ(static_cast<uint8_t>(b[kOptions + 52]), 0x5A);
    EXPECT_EQ(U32At(b, kCount), 2u);
    EXPECT_EQ(U32At(b, kItems), 1u);
    EXPECT_EQ(b.substr(kItems + 4, 6), std::string("R\0I\0G\0", 6));
    EXPECT_EQ(b.substr(kItems + 4 + 20, 4), std::string(4, '\0')); // terminator after 10 units
    // The rectangle starts at byte 516 of an item, so its right edge is at 516 + 8.
    EXPECT_EQ(F32At(b, kItems + 516 + 8), 526.0f);
    EXPECT_EQ(b.substr(kItems + 532 + 4 + 16, 4), std::string("\x5c\xd5\0\0", 4)); // U+D55C, then zero

    const Layout back = ParseLayout(b);
    EXPECT_EQ(back, l);
    // Writing the parsed layout reproduces the bytes exactly.
    EXPECT_EQ(SerializeLayout(back), b);
}

TEST(LayoutFile, SaveAndLoadThroughTheFileSystem) {
    test::TempDir dir;
    const auto path = dir.path() / "Sondrel.Mon.dat";
    // A file that does not exist yet loads as DefaultLayout.
    EXPECT_EQ(LoadLayoutFile(path), DefaultLayout());
    ASSERT_TRUE(SaveLayoutFile(path, SampleLayout()));
    EXPECT_EQ(LoadLayoutFile(path), SampleLayout());
    // Saving into a directory that does not exist reports failure.
    EXPECT_FALSE(SaveLayoutFile(dir.path() / "missing" / "x.dat", SampleLayout()));
}

TEST(LayoutFile, DefaultsBeforeAnythingIsRead) {
    const Layout d = DefaultLayout();
    // The size fields hold the block lengths, 100 and 220.
    EXPECT_EQ(d.frames.size, 100);
    EXPECT_EQ(d.frames.screenResolution, RectF{});
    EXPECT_EQ(d.options.size, 220);
    EXPECT_EQ(d.options.useMfcd1, 1);
    EXPECT_EQ(d.options.useMfcd2, 1);
    EXPECT_EQ(d.options.initialised, 1);
    EXPECT_EQ(d.options.customKneeboard, 0);
    EXPECT_TRUE(d.items.empty());
    EXPECT_EQ(d.defaults, DefaultViewportFlags{});
}

struct DamageCase {
    const char* what;
    void (*damage)(std::string&);
    void (*check)(const Layout&);
};

// Each case damages a freshly written sample and checks what ParseLayout keeps. A foreign
// signature or a cut inside the frames gives the defaults. A cut inside the options keeps the
// frames but leaves the options zeroed rather than defaulted.
const DamageCase kDamage[] = {
    {"foreign signature", [](std::string& b) { b[0] = 'X'; },
     [](const Layout& l) { EXPECT_EQ(l, DefaultLayout()); }},
    {"signature only", [](std::string& b) { b.resize(24); },
     [](const Layout& l) { EXPECT_EQ(l, DefaultLayout()); }},
    {"frames cut short", [](std::string& b) { b.resize(24 + 99); },
     [](const Layout& l) { EXPECT_EQ(l, DefaultLayout()); }},
    {"options cut short keeps the frames", [](std::string& b) { b.resize(kOptions + 219); },
     [](const Layout& l) {
         EXPECT_EQ(l.frames, SampleLayout().frames);
         EXPECT_EQ(l.options, ExportOptions{});
         EXPECT_TRUE(l.items.empty());
     }},
    {"count missing keeps both blocks", [](std::string& b) { b.resize(kCount + 3); },
     [](const Layout& l) {
         EXPECT_EQ(l.options, SampleLayout().options);
         EXPECT_TRUE(l.items.empty());
     }},
    {"frames with a wrong size field are discarded whole", [](std::string& b) { PutU32(b, 24, 101); },
     [](const Layout& l) {
         EXPECT_EQ(l.frames.size, 0);
         EXPECT_EQ(l.frames.screenResolution, RectF{});
         EXPECT_EQ(l.options, SampleLayout().options);
         EXPECT_EQ(l.items.size(), 2u);
     }},
    {"options with a wrong size field are discarded whole", [](std::string& b) { PutU32(b, kOptions, 219); },
     [](const Layout& l) {
         EXPECT_EQ(l.options.customKneeboard, 0);
         EXPECT_EQ(l.options.screenKneeboard, RectF{});
         EXPECT_EQ(l.options.useMfcd1, 1);
         EXPECT_EQ(l.options.useMfcd2, 1);
         EXPECT_EQ(l.options.initialised, 1);
         EXPECT_EQ(l.options.reserved[0], 0);
     }},
    {"marker 0 turns both MFCD switches on",
     [](std::string& b) {
         // With the initialised marker at 48 set to 0, the stored MFCD switches are not taken, and
         // both come back as 1.
         PutU32(b, kOptions + 48, 0);
         PutU32(b, kOptions + 40, 0);
         PutU32(b, kOptions + 44, 0);
     },
     [](const Layout& l) {
         EXPECT_EQ(l.options.useMfcd1, 1);
         EXPECT_EQ(l.options.useMfcd2, 1);
         EXPECT_EQ(l.options.initialised, 1);
         EXPECT_EQ(l.options.customKneeboard, 1);
     }},
    {"count larger than the items present", [](std::string& b) { PutU32(b, kCount, 0xFFFFFFFFu); },
     [](const Layout& l) { EXPECT_EQ(l.items, SampleLayout().items); }},
    {"count smaller than the items present", [](std::string& b) { PutU32(b, kCount, 1); },
     [](const Layout& l) { ASSERT_EQ(l.items.size(), 1u); }},
    {"partial trailing item is dropped", [](std::string& b) { b.resize(b.size() - 1); },
     [](const Layout& l) { ASSERT_EQ(l.items.size(), 1u); }},
    {"zero-width first item ends the list",
     [](std::string& b) { PutF32(b, kItems + 516 + 8, 100.0f); }, // right == left
     [](const Layout& l) {
         // The first item now has right equal to left, so it and every item after it are dropped.
         // With RIGHT_MFCD gone, its default flag turns back on.
         EXPECT_TRUE(l.items.empty());
         EXPECT_EQ(l.defaults.rightMfcd, 1);
     }},
    {"negative height ends the list", [](std::string& b) { PutF32(b, kItems + 532 + 516 + 12, -1.0f); },
     [](const Layout& l) { ASSERT_EQ(l.items.size(), 1u); }},
    {"width above 100000 ends the list", [](std::string& b) { PutF32(b, kItems + 516 + 8, 100100.5f); },
     [](const Layout& l) { EXPECT_TRUE(l.items.empty()); }},
    {"NaN edge ends the list",
     [](std::string& b) { PutF32(b, kItems + 532 + 516, std::numeric_limits<float>::quiet_NaN()); },
     [](const Layout& l) { ASSERT_EQ(l.items.size(), 1u); }},
    {"name without a terminator is cut at 256 units",
     [](std::string& b) {
         // Fills all 512 name bytes with 'A' units, so no terminator remains.
         for (size_t i = 0; i < 256; ++i) {
             b[kItems + 4 + 2 * i] = 'A';
             b[kItems + 5 + 2 * i] = 0;
         }
     },
     [](const Layout& l) {
         ASSERT_EQ(l.items.size(), 2u);
         EXPECT_EQ(l.items[0].name, std::string(256, 'A'));
     }},
};

TEST(LayoutFile, DamagedFilesFallBackAsFarAsNeeded) {
    for (const auto& c : kDamage) {
        SCOPED_TRACE(c.what);
        std::string b = SerializeLayout(SampleLayout());
        c.damage(b);
        c.check(ParseLayout(b));
    }
}

// Item C is valid but lies behind the zero-width B, which ends the list.
TEST(LayoutFile, ThirdItemBehindAZeroWidthSecondIsDroppedToo) {
    Layout l;
    l.items = {{1, "A", {0, 0, 10, 10}}, {1, "B", {5, 0, 5, 10}}, {1, "C", {0, 0, 10, 10}}};
    const Layout back = ParseLayout(SerializeLayout(l));
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].name, "A");
}

TEST(LayoutFile, OverlongNameIsCutToItsLimitWhenWritten) {
    Layout l;
    l.items = {{1, std::string(300, 'Z'), {0, 0, 10, 10}}};
    const Layout back = ParseLayout(SerializeLayout(l));
    ASSERT_EQ(back.items.size(), 1u);
    // 300 units are cut to 255 on writing, which leaves room for the terminator in the 256-unit
    // field.
    EXPECT_EQ(back.items[0].name, std::string(255, 'Z'));
}

TEST(LayoutFile, DefaultViewportFlagsFollowEnabledItemsIgnoringCase) {
    struct Case {
        std::vector<CustomExportItem> items;
        DefaultViewportFlags expected;
    } cases[] = {
        {{{1, "left_mfcd", {0, 0, 1, 1}}}, {0, 1, 1}},
        {{{0, "LEFT_MFCD", {0, 0, 1, 1}}}, {1, 1, 1}},
        {{{1, "Right_Mfcd", {0, 0, 1, 1}}, {1, "CENTER_MFCD", {0, 0, 1, 1}}}, {1, 0, 0}},
        {{{1, "LEFT_MFCD_2", {0, 0, 1, 1}}}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        Layout l;
        l.items = c.items;
        l.defaults = {0, 0, 0};
        // A flag is 0 only while an enabled item carries exactly that name, in any case of
        // letters. A disabled LEFT_MFCD or the longer LEFT_MFCD_2 leaves the left flag at 1.
        UpdateDefaultViewportFlags(l);
        EXPECT_EQ(l.defaults, c.expected) << c.items[0].name;
        // The file holds no field for the flags between count and items, so parsing recomputes
        // them from the loaded items.
        EXPECT_EQ(ParseLayout(SerializeLayout(l)).defaults, c.expected)
            << "after loading " << c.items[0].name;
    }
}

} // namespace
} // namespace vantrel
