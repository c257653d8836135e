#pragma once
// Every code value of the message protocol, shared by the text form (simulator script) and the
// binary form (companion clients, discovery). Header fields carry these as plain integers.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kMessageTag = "dcsworld";
inline constexpr std::size_t kMessageTagSize = 8;
inline constexpr std::size_t kMessageHeaderSize = 28;
inline constexpr std::uint16_t kProtocolVersionMajor = 2;
inline constexpr std::uint16_t kProtocolVersionMinor = 0;

// `stype`: who sent the message.
namespace Stype {
inline constexpr std::uint32_t FromSimulator = 1;
inline constexpr std::uint32_t FromServer = 2;
inline constexpr std::uint32_t FromClient = 3;
} // namespace Stype

// `dtype`: what the message carries.
namespace Dtype {
inline constexpr std::uint32_t Discovery = 1;
inline constexpr std::uint32_t Indication = 2;
inline constexpr std::uint32_t Frame = 3;
inline constexpr std::uint32_t Values = 4;
inline constexpr std::uint32_t Query = 5;
inline constexpr std::uint32_t Input = 6;
inline constexpr std::uint32_t Register = 7;
inline constexpr std::uint32_t Heartbeat = 8;
inline constexpr std::uint32_t LinkStatus = 9;
inline constexpr std::uint32_t Joystick = 10;
// The script only ever sends codes from Discovery to Heartbeat.
inline constexpr std::uint32_t FirstFromSimulator = Discovery;
inline constexpr std::uint32_t LastFromSimulator = Heartbeat;
} // namespace Dtype

// `plane_id`: aircraft codes.
namespace PlaneId {
inline constexpr std::uint16_t Unknown = 0;
inline constexpr std::uint16_t FA18C = 1;
inline constexpr std::uint16_t A10C = 2;
inline constexpr std::uint16_t AV8B = 3;
inline constexpr std::uint16_t Ka50 = 4;
inline constexpr std::uint16_t M2000C = 5;
inline constexpr std::uint16_t F16C = 6;
inline constexpr std::uint16_t F16Bms = 7; // set by the second simulator's link, never by the script
// Codes a client may register for.
inline constexpr std::uint16_t FirstRegistrable = FA18C;
inline constexpr std::uint16_t LastRegistrable = F16Bms;
} // namespace PlaneId

// `deviceno`: device and channel numbers, meaningful together with `dtype`.
namespace DeviceNo {
inline constexpr std::uint16_t None = 0;
// Indication devices (dtype Indication), numbered as the simulator numbers its displays.
inline constexpr std::uint16_t FirstIndication = 1;
inline constexpr std::uint16_t LastIndication = 10;
inline constexpr std::uint16_t A10Cdu = 3;
inline constexpr std::uint16_t F16Ded = 6;
inline constexpr std::uint16_t Fa18Ufc = 6;
// Exported displays (dtype Frame).
inline constexpr std::uint16_t Mfcd1 = 1;
inline constexpr std::uint16_t Mfcd2 = 2;
// Value sets (dtype Values).
inline constexpr std::uint16_t F16ValueSet = 17;      // 6 values
inline constexpr std::uint16_t A10MasterCaution = 20; // payload "0" or "1"
inline constexpr std::uint16_t A10ValueSet = 22;      // 4 values
inline constexpr std::uint16_t Fa18Ka50ValueSet = 25; // 3 values
// dtype Query: ask again for the A-10C master caution.
inline constexpr std::uint16_t A10MasterCautionQuery = 24;
// dtype Input: payload "device id,command id,value" of a clickable cockpit action.
inline constexpr std::uint16_t ClickableAction = 6;
// dtype Register from a client: the payload is a subscription list.
inline constexpr std::uint16_t SubscriptionList = 999;
} // namespace DeviceNo

// Subscription numbers kept for a client: an indication device, or this base plus an MFCD number.
inline constexpr std::uint32_t kMfcdSubscriptionBase = 100;
inline constexpr std::uint32_t kMfcd1Subscription = kMfcdSubscriptionBase + DeviceNo::Mfcd1; // 101
inline constexpr std::uint32_t kMfcd2Subscription = kMfcdSubscriptionBase + DeviceNo::Mfcd2; // 102
// A list registration this long or longer leaves the client without subscriptions.
inline constexpr std::size_t kSubscriptionListLimit = 512;

// Payload of the link status message: one ASCII digit.
namespace LinkStatus {
inline constexpr char Lost = '0';
inline constexpr char InCockpit = '1';
inline constexpr char Paused = '2';
inline constexpr char Resumed = '3';
} // namespace LinkStatus

// Joystick message: virtual device number and control code ranges.
namespace Joystick {
inline constexpr std::size_t PayloadSize = 12;
inline constexpr std::uint32_t FirstDevice = 1;
inline constexpr std::uint32_t LastDevice = 16;
inline constexpr std::uint32_t FirstButton = 1;
inline constexpr std::uint32_t LastButton = 128;
inline constexpr std::uint32_t FirstAxis = 1001; // usage 0x31 (Y); X cannot be addressed
inline constexpr std::uint32_t LastAxis = 1008;  // usage 0x38
inline constexpr std::uint32_t AxisUsageOffset = 952;
inline constexpr std::uint32_t FirstDiscretePov = 2001;
inline constexpr std::uint32_t LastDiscretePov = 2004;
inline constexpr std::uint32_t DiscretePovOffset = 2000;
inline constexpr std::uint32_t FirstContinuousPov = 2011;
inline constexpr std::uint32_t LastContinuousPov = 2014;
inline constexpr std::uint32_t ContinuousPovOffset = 2010;
} // namespace Joystick

// The simulator's cockpit device id of the F-16C up-front controls, target of ICP commands.
inline constexpr int kF16UfcDeviceId = 17;

} // namespace vantrel
