/*
 * Checks LookOfStatusRow, which maps a row, its image and its stand-by flag to a look. The same
 * not-available image reads as Failed only for the adapters, both servers and the script row. It
 * reads as Idle for the firewall, plane, joystick and ICP rows and for an unknown row such as 42.
 * Stand-by turns a not-available run check or ICP row into Waiting.
 */
#include "core/app/StatusLook.h"

#include "core/contract/SupervisionIds.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(StatusLook, OnlyServicesThatCouldNotStartReadAsFailures) {
    struct Case {
        int row;
        int image;
        bool standBy;
        StatusLook look;
    };
    using namespace status_row;
    const Case cases[] = {
        {kFirewall, status_image::kNotAvailable, false, StatusLook::Idle},  // no rights to add rules
        {kAdapters, status_image::kNotAvailable, false, StatusLook::Failed},
        {kSimulatorServer, status_image::kNotAvailable, false, StatusLook::Failed},
        {kClientServer, status_image::kNotAvailable, false, StatusLook::Failed},
        {kRunCheck, status_image::kNotAvailable, true, StatusLook::Waiting},  // "DCS not running."
        {kRunCheck, status_image::kUpdating, true, StatusLook::Updating},
        {kRunCheck, status_image::kSuccess, false, StatusLook::Success},
        {kScript, status_image::kNotAvailable, false, StatusLook::Failed},
        {kScript, status_image::kSuccess, true, StatusLook::Success},
        {kPlane, status_image::kNotAvailable, false, StatusLook::Idle},
        {kJoystick, status_image::kNotAvailable, false, StatusLook::Idle},  // "..." or no driver
        {kJoystick, status_image::kSuccess, true, StatusLook::Success},
        {kIcp, status_image::kNotAvailable, false, StatusLook::Idle},
        {kIcp, status_image::kNotAvailable, true, StatusLook::Waiting},  // a port chosen, not yet open
        {42, status_image::kNotAvailable, false, StatusLook::Idle},
    };
    // The message names row and image, so a failing entry can be found among rows that appear
    // twice.
    for (const Case& c : cases)
        EXPECT_EQ(LookOfStatusRow(c.row, c.image, c.standBy), c.look) << "row " << c.row << " image " << c.image;
}

}  // namespace
}  // namespace vantrel
