/*
 * Wraps CSerial in plain functions. Each one rejects invalid handles and out-of-range arguments
 * with SerialCodes values before calling the port object. SerialCreate hands out an owning raw
 * pointer that SerialDestroy deletes.
 */
#include "core/serial/SerialHandle.h"

#include "core/platform/SerialCodes.h"

#include <algorithm>
#include <array>

namespace vantrel {
namespace {

// The only baud rates SerialConfigure accepts; the value must match one of them exactly.
constexpr std::array<std::uint32_t, 15> kBaudRates{110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};

} // namespace

SerialHandle InvalidSerialHandle() {
    // All bits set: a value distinct from null that IsValidSerialHandle also rejects.
    return reinterpret_cast<SerialHandle>(~std::uintptr_t{0});
}

bool IsValidSerialHandle(SerialHandle handle) {
    return handle != nullptr && handle != InvalidSerialHandle();
}

SerialHandle SerialCreate(std::unique_ptr<CSerial> port) {
    // Ownership passes to the handle; a null port becomes the invalid handle, not null.
    return port ? port.release() : InvalidSerialHandle();
}

void SerialDestroy(SerialHandle handle) {
    if (!IsValidSerialHandle(handle)) return;
    // The listener is stopped before delete, so its thread is not left using the freed object.
    handle->StopListener();
    delete handle;
}

std::uint32_t SerialOpen(SerialHandle handle, const std::string& device) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    // An empty device name is refused before the port object is called.
    if (device.empty()) return serial::kInvalidParameter;
    return handle->Open(device, 0, 0, true);
}

std::uint32_t SerialConfigure(SerialHandle handle, std::uint32_t baud, int dataBits, int parity, int stopBits) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    // Example: 115200 with 8 data bits, parity 0 and stop bits 0 passes; 115201, or 9 data bits,
    // returns kInvalidParameter without calling Configure.
    bool knownBaud = std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end();
    if (!knownBaud || dataBits < 5 || dataBits > 8 || parity < 0 || parity > 4 || stopBits < 0 || stopBits > 2)
        return serial::kInvalidParameter;
    return handle->Configure(baud, dataBits, parity, stopBits);
}

std::uint32_t SerialSetHandshake(SerialHandle handle, int mode) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    if (mode < 0 || mode > 2) return serial::kInvalidParameter;
    return handle->SetHandshake(mode);
}

std::uint32_t SerialSetEventMask(SerialHandle handle, std::uint32_t mask) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    return handle->SetEventMask(mask);
}

std::uint32_t SerialSetReadMode(SerialHandle handle, int flag) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    // Any non-zero flag is passed as 1, so 5 and 1 behave alike.
    return handle->SetReadMode(flag != 0 ? 1 : 0);
}

std::uint32_t SerialStartListener(SerialHandle handle) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    return handle->StartListener();
}

std::uint32_t SerialStopListener(SerialHandle handle) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    handle->StopListener();
    // Reports kOk for every valid handle, whatever stopping did.
    return serial::kOk;
}

std::uint32_t SerialSetHandler(SerialHandle handle, SerialEventHandler handler) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    handle->SetHandler(std::move(handler));
    return serial::kOk;
}

std::uint32_t SerialWrite(SerialHandle handle, const std::uint8_t* data, std::size_t length, std::size_t* written) {
    if (!IsValidSerialHandle(handle)) return serial::kInvalidHandle;
    return handle->Write(data, length, written, 0);
}

} // namespace vantrel
