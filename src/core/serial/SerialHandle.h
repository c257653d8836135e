#pragma once
// The handle layer over CSerial: argument checks and the codes of SerialCodes.h. A handle is a
// CSerial pointer; null and all-bits-one are both invalid, and every function but SerialDestroy
// answers them with kInvalidHandle and does nothing.
#include "core/platform/CSerial.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

using SerialHandle = CSerial*;
SerialHandle InvalidSerialHandle();
bool IsValidSerialHandle(SerialHandle handle);

// Takes ownership of a new port object (the platform's); the invalid handle when there is none.
SerialHandle SerialCreate(std::unique_ptr<CSerial> port);
void SerialDestroy(SerialHandle handle);
std::uint32_t SerialOpen(SerialHandle handle, const std::string& device);
std::uint32_t SerialConfigure(SerialHandle handle, std::uint32_t baud, int dataBits, int parity, int stopBits);
std::uint32_t SerialSetHandshake(SerialHandle handle, int mode);
std::uint32_t SerialSetEventMask(SerialHandle handle, std::uint32_t mask);
std::uint32_t SerialSetReadMode(SerialHandle handle, int flag);
std::uint32_t SerialStartListener(SerialHandle handle);
std::uint32_t SerialStopListener(SerialHandle handle);
std::uint32_t SerialSetHandler(SerialHandle handle, SerialEventHandler handler);
// A write that does not go out at once is cancelled with kTimeout; it is not retried.
std::uint32_t SerialWrite(SerialHandle handle, const std::uint8_t* data, std::size_t length, std::size_t* written);

} // namespace vantrel
