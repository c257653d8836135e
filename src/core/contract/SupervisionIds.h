#pragma once

namespace vantrel {

// Timer ids of the controller's thread.
namespace timer_id {
inline constexpr int kSupervisionStart = 1;
inline constexpr int kFirewall = 2;
inline constexpr int kAdapters = 3;
inline constexpr int kSimulatorServer = 4;
inline constexpr int kClientServer = 5;
inline constexpr int kDetector = 6;
inline constexpr int kFirstRunCheck = 7;
inline constexpr int kScript = 8;
inline constexpr int kJoystick = 9;
inline constexpr int kSerial = 10;
inline constexpr int kRunCheck = 777;
inline constexpr int kDiscovery = 999;
inline constexpr int kAdapterAnimation = 1000;
inline constexpr int kWindowMonitor = 1003;
inline constexpr int kHeaderRepaint = 1004;
inline constexpr int kHelpTour = 1005;
inline constexpr int kScriptFollow = 1010;  // a followed Export.lua changed: look once it is quiet
inline constexpr int kFirewallRenewal = 1020;  // firewalld's openings renewed before they lapse
inline constexpr int kChangeHistory = 3333;
}  // namespace timer_id

// Status row indices of the status list.
namespace status_row {
inline constexpr int kFirewall = 0;
inline constexpr int kAdapters = 1;
inline constexpr int kSimulatorServer = 2;
inline constexpr int kClientServer = 3;
inline constexpr int kDetector = 4;
inline constexpr int kRunCheck = 5;
inline constexpr int kScript = 6;
inline constexpr int kPlane = 7;
inline constexpr int kJoystick = 8;
inline constexpr int kIcp = 9;
inline constexpr int kCount = 10;
}  // namespace status_row

// Images of the status list.
namespace status_image {
inline constexpr int kNotAvailable = 0;
inline constexpr int kSuccess = 1;
inline constexpr int kUpdating = 3;
}  // namespace status_image

}  // namespace vantrel
