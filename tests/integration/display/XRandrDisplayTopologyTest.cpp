/*
 * Checks how XRandrDisplayTopology describes monitors, along with two helpers that its results
 * depend on. EdidMonitorName reads a name from EDID blocks that MakeEdid builds here.
 * ScalePercentFromResources turns an Xft.dpi resource into a scale percent. The topology tests run
 * against a display that cannot be reached, against the session's display when DISPLAY is set, and
 * against a private TestXServer per test, whose root-window properties, monitors and output EDID
 * change between calls to one topology object. ExpectConsistent holds the rules every enumeration
 * must keep, whatever the server.
 */
#include "platform/linux/XRandrDisplayTopology.h"

#include "TestXServer.h"
#include "platform/linux/EdidMonitorName.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using namespace std::chrono_literals;

namespace vantrel {

// Lets a failing comparison print a RectI as {left, top, right, bottom}.
void PrintTo(const RectI& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// A 128-byte base block with the header and, at descriptor slot `slot`, a display-product-name
// descriptor holding `name` (line feed, then space padding, as monitors store it). The other
// slots hold detailed timings (non-zero pixel clock), so only the named slot can match.
std::vector<uint8_t> MakeEdid(std::optional<std::string> name, int slot = 1) {
    // Descriptor slot i starts at byte 54 + 18 * i, which gives 54, 72, 90 and 108; the last slot
    // ends at byte 126 of the 128.
    std::vector<uint8_t> e(128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), e.begin());
    for (int i = 0; i < 4; ++i) {
        uint8_t* d = &e[54 + 18 * i];
        // Every slot first gets a non-zero pixel clock so that it reads as a timing; only the
        // named slot is overwritten below.
        d[0] = 0x01;
        d[1] = 0x1D; // a pixel clock
        // A slot outside 0 to 3, or no name at all, leaves all four slots as timings.
        if (i != slot || !name) continue;
        // Spaces fill the slot first, so whatever the name leaves free after its line feed is
        // padding; zeroing bytes 0 and 1 removes the pixel clock.
        std::fill(d, d + 18, 0x20);
        d[0] = d[1] = d[2] = d[4] = 0;
        d[3] = 0xFC;
        // At most 13 name bytes fit, at offsets 5 to 17, and a line feed follows only when room is
        // left. So "AB" becomes A, B, a line feed and then ten spaces, while a 13-character name
        // gets no line feed.
        size_t n = std::min<size_t>(name->size(), 13);
        std::copy(name->begin(), name->begin() + static_cast<long>(n), d + 5);
        if (n < 13) d[5 + n] = 0x0A;
    }
    return e;
}

TEST(EdidMonitorName, NameDescriptorIsFoundAndCleaned) {
    struct Case {
        const char* what;
        std::vector<uint8_t> edid;
        std::optional<std::string> expected;
    };
    std::vector<uint8_t> badHeader = MakeEdid("DELL U2720Q");
    badHeader[0] = 0x01;
    std::vector<uint8_t> shortBlock = MakeEdid("DELL U2720Q");
    // 127 bytes, one short of a base block.
    shortBlock.resize(127);
    std::vector<uint8_t> control = MakeEdid("AB");
    // Slot 1 starts at byte 72 and its name at byte 77, so byte 78 is the second character: "AB"
    // becomes A followed by a control byte, which the expected value shows coming back as '?'.
    control[54 + 18 + 6] = 0x07; // a control byte inside the name
    const Case cases[] = {
        {"name in the second slot", MakeEdid("DELL U2720Q"), "DELL U2720Q"},
        {"name in the last slot", MakeEdid("LG HDR 4K", 3), "LG HDR 4K"},
        {"thirteen characters, no line feed", MakeEdid("ABCDEFGHIJKLM"), "ABCDEFGHIJKLM"},
        {"surrounding spaces", MakeEdid("  VX2458  "), "VX2458"},
        {"only spaces", MakeEdid("   "), std::nullopt},
        {"no name descriptor", MakeEdid(std::nullopt), std::nullopt},
        {"not an EDID block", badHeader, std::nullopt},
        {"block cut short", shortBlock, std::nullopt},
        {"empty", {}, std::nullopt},
        {"control byte", control, "A?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdidMonitorName(c.edid), c.expected) << c.what;
}

TEST(ScalePercentFromResources, XftDpiGivesTheScale) {
    // Expected values follow dpi / 96 * 100, rounded: 120 gives 125, and 120.5 gives 125.52, so
    // 126. A missing, non-numeric, zero, negative or overflowing value gives 100, and so does a
    // key that only resembles Xft.dpi.
    const std::pair<const char*, int> cases[] = {
        {"", 100},
        {"Xft.dpi:\t96\n", 100},
        {"Xft.dpi:\t120\n", 125},
        {"Xft.dpi:\t144", 150},
        {"Xft.dpi:\t168\n", 175},
        {"Xft.dpi: 192\n", 200},
        {"Xft.dpi :\t120.5\n", 126},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 150},
        {"Xft.dpi:\t120\nXft.dpi:\t192\n", 200}, // the later entry wins
        {"Xft.dpi:\tlarge\n", 100},
        {"Xft.dpi:\t0\n", 100},
        {"Xft.dpi:\t-96\n", 100},
        {"Xft.dpi:\t1e300\n", 100},
        {"Xft.dpiX:\t200\n", 100},
        {"*dpi:\t200\n", 100},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ScalePercentFromResources(text), expected) << text;
}

// A display that cannot be opened must give an empty list and no name rather than fail.
TEST(XRandrDisplayTopology, UnreachableDisplayHasNoMonitors) {
    XRandrDisplayTopology topology(":4999");
    EXPECT_TRUE(topology.EnumerateMonitors().empty());
    EXPECT_EQ(topology.LookUpMonitorName("screen"), std::nullopt);
}

// ASSERT_FALSE on an empty list ends only this helper; the calling test carries on.
void ExpectConsistent(const std::vector<MonitorInfo>& monitors) {
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(
        std::count_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary == 1; }),
        1);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        EXPECT_EQ(m.index, static_cast<int>(i));
        EXPECT_LT(m.monitorRect.left, m.monitorRect.right);
        EXPECT_LT(m.monitorRect.top, m.monitorRect.bottom);
        EXPECT_EQ(m.flags, m.primary ? MonitorInfo::kPrimaryFlag : 0u);
        EXPECT_GE(m.workRect.left, m.monitorRect.left);
        EXPECT_GE(m.workRect.top, m.monitorRect.top);
        EXPECT_LE(m.workRect.right, m.monitorRect.right);
        EXPECT_LE(m.workRect.bottom, m.monitorRect.bottom);
        EXPECT_FALSE(m.deviceName.empty());
    }
}

// The session's monitors are not known in advance, so only the shared rules are checked.
TEST(XRandrDisplayTopology, SessionDisplayIsDescribed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server to describe";
    ExpectConsistent(XRandrDisplayTopology().EnumerateMonitors());
}

// A private X server of a known size for each test.
class XRandrOnOwnServer : public ::testing::Test {
protected:
    // A skip raised in SetUp also skips the test body, so the tests can use x_ and name_ without
    // checking them.
    void SetUp() override {
        x_ = std::make_unique<test::TestXServer>(1280, 1024);
        if (!x_->Running()) GTEST_SKIP() << x_->Why();
        name_ = x_->Name();
    }

    std::unique_ptr<test::TestXServer> x_;
    std::string name_;
};

// Without _NET_WORKAREA the work rectangle equals the monitor rectangle.
TEST_F(XRandrOnOwnServer, OneScreenIsOnePrimaryMonitor) {
    auto monitors = XRandrDisplayTopology(name_).EnumerateMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    const MonitorInfo& m = monitors[0];
    EXPECT_EQ(m.monitorRect, (RectI{0, 0, 1280, 1024}));
    EXPECT_EQ(m.workRect, m.monitorRect);
    // The server marks no output primary; the monitor at the origin takes the role.
    EXPECT_EQ(m.primary, 1);
    EXPECT_EQ(m.flags, MonitorInfo::kPrimaryFlag);
    EXPECT_EQ(m.scalePercent, 100);
    EXPECT_EQ(m.deviceName, "screen");
    ExpectConsistent(monitors);
}

TEST_F(XRandrOnOwnServer, DesktopScaleAndWorkAreaComeFromTheRootWindow) {
    struct Case {
        const char* what;
        std::optional<std::string> resources;
        std::optional<std::vector<long>> workArea; // x, y, width, height per desktop
        std::optional<long> currentDesktop;
        int scale;
        RectI work;
    };
    const RectI full{0, 0, 1280, 1024};
    // Work areas arrive as x, y, width, height and are turned into edges. {0, 30, 1280, 994} gives
    // a bottom of 30 + 994 = 1024. Desktop 1 picks the second group of four, whose right edge is
    // 40 + 1240 = 1280. Desktop 5, past a one-desktop list, falls back to the first entry. An area
    // off the screen, or one cut to two values, leaves the full screen.
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, 100, full},
        {"150 %", "Xft.antialias:\t1\nXft.dpi:\t144\n", std::nullopt, std::nullopt, 150, full},
        {"panel on top",
         "Xft.dpi:\t120\n",
         std::vector<long>{0, 30, 1280, 994},
         std::nullopt,
         125,
         {0, 30, 1280, 1024}},
        {"second desktop's area",
         std::nullopt,
         std::vector<long>{0, 30, 1280, 994, 40, 0, 1240, 1024},
         1,
         100,
         {40, 0, 1280, 1024}},
        {"current desktop beyond the list",
         std::nullopt,
         std::vector<long>{0, 0, 1280, 980},
         5,
         100,
         {0, 0, 1280, 980}},
        {"area off the screen", std::nullopt, std::vector<long>{2000, 0, 100, 100}, std::nullopt, 100, full},
        {"area cut short", std::nullopt, std::vector<long>{0, 30}, std::nullopt, 100, full},
    };
    // One topology object serves every case, so each case sets or deletes all three properties;
    // otherwise a value left from an earlier case would change this one.
    XRandrDisplayTopology topology(name_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.resources)
            x_->SetRootText("RESOURCE_MANAGER", *c.resources);
        else
            x_->DeleteRootProperty("RESOURCE_MANAGER");
        if (c.workArea)
            x_->SetRootCardinals("_NET_WORKAREA", *c.workArea);
        else
            x_->DeleteRootProperty("_NET_WORKAREA");
        if (c.currentDesktop)
            x_->SetRootCardinals("_NET_CURRENT_DESKTOP", {*c.currentDesktop});
        else
            x_->DeleteRootProperty("_NET_CURRENT_DESKTOP");
        auto monitors = topology.EnumerateMonitors();
        ASSERT_EQ(monitors.size(), 1u);
        EXPECT_EQ(monitors[0].scalePercent, c.scale);
        EXPECT_EQ(monitors[0].workRect, c.work);
        EXPECT_EQ(monitors[0].monitorRect, full);
    }
}

// The server's primary is the right-hand monitor, not the one at the origin. The shared work area
// {0, 0, 1280, 1000} is clipped to each monitor, and Xft.dpi 192 gives 200 % on both.
TEST_F(XRandrOnOwnServer, SeveralMonitorsKeepTheServersPrimary) {
    x_->AddMonitor("LEFT", 0, 0, 640, 1024, false);
    x_->AddMonitor("RIGHT", 640, 0, 640, 1024, true);
    x_->SetRootText("RESOURCE_MANAGER", "Xft.dpi:\t192\n");
    x_->SetRootCardinals("_NET_WORKAREA", {0, 0, 1280, 1000});
    auto monitors = XRandrDisplayTopology(name_).EnumerateMonitors();
    ExpectConsistent(monitors);
    // Monitors are found by name because their order is not asserted; a name that is missing gives
    // nullptr.
    auto byName = [&](const std::string& n) -> const MonitorInfo* {
        auto it = std::find_if(monitors.begin(), monitors.end(),
                               [&](const MonitorInfo& m) { return m.deviceName == n; });
        return it == monitors.end() ? nullptr : &*it;
    };
    const MonitorInfo* left = byName("LEFT");
    const MonitorInfo* right = byName("RIGHT");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->monitorRect, (RectI{0, 0, 640, 1024}));
    EXPECT_EQ(right->monitorRect, (RectI{640, 0, 1280, 1024}));
    EXPECT_EQ(left->workRect, (RectI{0, 0, 640, 1000}));
    EXPECT_EQ(right->workRect, (RectI{640, 0, 1280, 1000}));
    EXPECT_EQ(right->primary, 1);
    EXPECT_EQ(left->primary, 0);
    for (const MonitorInfo& m : monitors)
        EXPECT_EQ(m.scalePercent, 200);
}

// The same object is asked again after each server change, so the name must be read afresh on each
// call; here it sits in slot 2, not the default slot.
TEST_F(XRandrOnOwnServer, FriendlyNameComesFromTheOutputsEdid) {
    XRandrDisplayTopology topology(name_);
    EXPECT_EQ(topology.LookUpMonitorName("screen"), std::nullopt) << "an output without EDID has no name";

    ASSERT_TRUE(x_->SetFirstOutputEdid(MakeEdid("VANTREL 27Q", 2)));
    EXPECT_EQ(topology.LookUpMonitorName("screen"), "VANTREL 27Q");
    EXPECT_EQ(topology.LookUpMonitorName("DP-9"), std::nullopt);

    // A monitor made of no output has no EDID to read.
    x_->AddMonitor("VIRTUAL", 0, 0, 640, 480, false);
    EXPECT_EQ(topology.LookUpMonitorName("VIRTUAL"), std::nullopt);

    // A property that is not an EDID block is no name.
    ASSERT_TRUE(x_->SetFirstOutputEdid(std::vector<uint8_t>(40, 0xFF)));
    EXPECT_EQ(topology.LookUpMonitorName("screen"), std::nullopt);
}

// The object was used while the server ran; after Stop, its later calls must give an empty list
// and no name.
TEST_F(XRandrOnOwnServer, ServerThatWentAwayGivesNoMonitors) {
    XRandrDisplayTopology topology(name_);
    ASSERT_EQ(topology.EnumerateMonitors().size(), 1u);
    x_->Stop();
    EXPECT_TRUE(topology.EnumerateMonitors().empty());
    EXPECT_EQ(topology.LookUpMonitorName("screen"), std::nullopt);
}

} // namespace
} // namespace vantrel
