#pragma once
// CSerial over a Windows COM port ("\\.\COM3"): CreateFileW without sharing and with overlapped
// I/O, the line set through the DCB, and a listener thread that waits in an overlapped ReadFile
// of one byte (COMMTIMEOUTS: return with it, or after a short wait without) beside a stop event,
// then takes what is buffered. Each wake also looks at the line errors (ClearCommError) and modem lines
// (GetCommModemStatus), so their changes become events without WaitCommEvent: Wine's asks for
// modem lines, which a pseudo-terminal mapped as a COM port does not have.
#include "core/platform/CSerial.h"

#include <atomic>
#include <thread>

#include <windows.h>

namespace vantrel::windows_platform {

class CommPortSerial final : public CSerial {
public:
    CommPortSerial();
    ~CommPortSerial() override;
    CommPortSerial(const CommPortSerial&) = delete;
    CommPortSerial& operator=(const CommPortSerial&) = delete;

    std::uint32_t Open(const std::string& device, std::size_t inputQueue, std::size_t outputQueue,
                       bool overlapped) override;
    std::uint32_t Close() override;
    std::uint32_t Configure(std::uint32_t baud, int dataBits, int parity, int stopBits) override;
    std::uint32_t SetEventMask(std::uint32_t mask) override;
    std::uint32_t SetHandshake(int mode) override;
    std::uint32_t SetReadMode(int mode) override;
    std::uint32_t BaudRate() override;
    std::uint32_t Handshake() override;
    // A time limit of 0 ("at once") still gives the driver the moment a USB port needs to take
    // the bytes: a write on Windows completes when the device has them, not when a buffer does.
    std::uint32_t Write(const std::uint8_t* data, std::size_t length, std::size_t* written, int timeoutMs) override;
    std::uint32_t Read(std::uint8_t* data, std::size_t length, std::size_t* read, int timeoutMs) override;
    std::uint32_t LineErrors() override;
    std::uint32_t ModemStatus() override;
    bool IsOpen() const override { return port_.load() != INVALID_HANDLE_VALUE; }

    std::uint32_t StartListener() override;
    void StopListener() override;
    bool ListenerRunning() const override { return listenerRunning_.load(); }
    // The code the listener ended with (0 after a requested stop).
    std::uint32_t ListenerResult() const { return listenerResult_.load(); }

private:
    void Listen();
    // The port's DCB as the driver holds it; false (and the failure recorded) when it cannot be read.
    bool ReadLineSettings(DCB& dcb);
    // One overlapped ReadFile of up to `length` bytes, waited for up to waitMs (INFINITE: no
    // limit) or until the stop event; what came in goes to *got.
    std::uint32_t ReadOnce(HANDLE port, std::uint8_t* data, std::size_t length, DWORD* got, DWORD waitMs,
                           bool stoppable);
    std::uint32_t PendingLineEvents(std::uint32_t& errorWord, std::uint32_t& modem);

    std::atomic<HANDLE> port_{INVALID_HANDLE_VALUE};
    HANDLE stopEvent_ = nullptr;  // manual reset; lives as long as the object
    bool overlapped_ = false;
    std::atomic<int> readMode_{0};
    std::thread listener_;
    std::atomic<bool> listenerRunning_{false};
    std::atomic<std::uint32_t> listenerResult_{0};
    std::uint32_t lastModem_ = 0;  // listener thread only
};

} // namespace vantrel::windows_platform
