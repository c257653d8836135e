#pragma once
// Result codes and line-event bits of the serial layer. The numbers are the ones the ICP device
// logic was written against, so every platform binding reports with the same values.
#include <cstdint>

namespace vantrel::serial {

inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kInvalidFunction = 1;   // a timed call on a port opened without timers
inline constexpr std::uint32_t kInvalidHandle = 6;     // no open port, or an invalid handle
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kAlreadyInitialized = 1247; // open on an open port
inline constexpr std::uint32_t kTimeout = 1460;         // a timed wait expired (the operation was cancelled)
inline constexpr std::uint32_t kInvalidArgument = 0x80070057; // a mode out of range reaching the object
inline constexpr std::uint32_t kNotFound = 2;          // the device does not exist
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kGeneralFailure = 31;   // any other failure of the system call

// Line events.
inline constexpr std::uint32_t kEventRxChar = 1;
inline constexpr std::uint32_t kEventRxFlag = 2;
inline constexpr std::uint32_t kEventCts = 8;
inline constexpr std::uint32_t kEventDsr = 16;
inline constexpr std::uint32_t kEventRlsd = 32;
inline constexpr std::uint32_t kEventBreak = 64;
inline constexpr std::uint32_t kEventErr = 128;
inline constexpr std::uint32_t kEventRing = 256;

// Bits of the line error word.
inline constexpr std::uint32_t kErrorRxOver = 1;
inline constexpr std::uint32_t kErrorOverrun = 2;
inline constexpr std::uint32_t kErrorParity = 4;
inline constexpr std::uint32_t kErrorFrame = 8;
inline constexpr std::uint32_t kErrorBreak = 16;
inline constexpr std::uint32_t kErrorTxFull = 256;
inline constexpr std::uint32_t kErrorIo = 1024;
inline constexpr std::uint32_t kErrorMode = 0x8000;

// Bits of the modem status byte.
inline constexpr std::uint32_t kModemCts = 0x10;
inline constexpr std::uint32_t kModemDsr = 0x20;
inline constexpr std::uint32_t kModemRing = 0x40;
inline constexpr std::uint32_t kModemRlsd = 0x80;

// The events one look at a port gives: line errors and breaks as they stand, modem lines by how
// they changed since the previous look (a ring only as it starts).
constexpr std::uint32_t LineEvents(std::uint32_t errorWord, std::uint32_t modem, std::uint32_t lastModem) {
    std::uint32_t events = 0;
    if (errorWord & kErrorBreak) events |= kEventBreak;
    if (errorWord & ~kErrorBreak) events |= kEventErr;
    const std::uint32_t changed = modem ^ lastModem;
    if (changed & kModemCts) events |= kEventCts;
    if (changed & kModemDsr) events |= kEventDsr;
    if ((changed & kModemRing) && (modem & kModemRing)) events |= kEventRing;
    if (changed & kModemRlsd) events |= kEventRlsd;
    return events;
}

} // namespace vantrel::serial
