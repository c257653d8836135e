#pragma once
// The serial port object: opens a port, configures it, writes with a time limit that cancels,
// and runs one listener thread that turns line events and received bytes into calls of one
// handler. Every operation sets LastError() and, unless said otherwise, returns it (codes in
// SerialCodes.h). The platform binding derives from it; the ICP logic uses only the handle
// functions of SerialHandle.h.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vantrel {

// Called on the listener thread: (event bit, data, length). data is the received bytes for
// kEventRxChar, a 32-bit word for kEventDsr (modem status) and kEventErr (line errors), else
// null. A return of 0 asks the listener to close the port and end.
using SerialEventHandler = std::function<int(std::uint32_t event, const std::uint8_t* data, std::size_t length)>;

class CSerial {
public:
    virtual ~CSerial() = default;

    virtual std::uint32_t Open(const std::string& device, std::size_t inputQueue, std::size_t outputQueue,
                               bool overlapped) = 0;
    virtual std::uint32_t Close() = 0;
    virtual std::uint32_t Configure(std::uint32_t baud, int dataBits, int parity, int stopBits) = 0;
    virtual std::uint32_t SetEventMask(std::uint32_t mask) = 0;
    // 0 off, 1 hardware (RTS/CTS), 2 software (XON/XOFF).
    virtual std::uint32_t SetHandshake(int mode) = 0;
    // 0: reads return at once with what is buffered; 1: reads wait for the whole count.
    virtual std::uint32_t SetReadMode(int mode) = 0;
    virtual std::uint32_t BaudRate() = 0;
    virtual std::uint32_t Handshake() = 0;
    std::uint32_t EventMask() const { return eventMask_; }
    // timeoutMs < 0: no limit. A write that does not finish in time is cancelled: the bytes still
    // queued are discarded and kTimeout is returned.
    virtual std::uint32_t Write(const std::uint8_t* data, std::size_t length, std::size_t* written,
                                int timeoutMs) = 0;
    virtual std::uint32_t Read(std::uint8_t* data, std::size_t length, std::size_t* read, int timeoutMs) = 0;
    // Line error bits since the last call (0 when none or unknown).
    virtual std::uint32_t LineErrors() = 0;
    virtual std::uint32_t ModemStatus() = 0;
    virtual bool IsOpen() const = 0;

    // Listener thread: started once per open port; Stop wakes it, waits for it and closes the port.
    virtual std::uint32_t StartListener() = 0;
    virtual void StopListener() = 0;
    virtual bool ListenerRunning() const = 0;
    void SetHandler(SerialEventHandler handler);

    std::uint32_t LastError() const { return lastError_.load(); }

protected:
    std::uint32_t Fail(std::uint32_t code) {
        lastError_.store(code);
        return code;
    }
    // The handler, taken under its own lock so that it can be set while the listener runs.
    SerialEventHandler Handler() const;

    std::atomic<std::uint32_t> lastError_{0};
    std::atomic<std::uint32_t> eventMask_{0};
    std::atomic<int> stop_{0};

private:
    mutable std::mutex handlerMutex_;
    SerialEventHandler handler_;
};

} // namespace vantrel
