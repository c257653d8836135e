#pragma once
// CSerial over a Linux tty: termios2 line settings (any baud rate through BOTHER, so 128000
// works on USB CDC-ACM ports and pseudo-terminals alike), non-blocking I/O, and a listener
// thread that sleeps in poll() on the port and a wake eventfd, so it costs nothing while idle
// and stops at once. Line errors and breaks come from the driver's interrupt counters
// (TIOCGICOUNT) where it keeps them; modem line changes are read with TIOCMGET whenever the
// listener wakes.
#include "core/platform/CSerial.h"

#include <atomic>
#include <thread>

namespace vantrel {

class TermiosSerial final : public CSerial {
public:
    TermiosSerial() = default;
    ~TermiosSerial() override;
    TermiosSerial(const TermiosSerial&) = delete;
    TermiosSerial& operator=(const TermiosSerial&) = delete;

    std::uint32_t Open(const std::string& device, std::size_t inputQueue, std::size_t outputQueue,
                       bool overlapped) override;
    std::uint32_t Close() override;
    std::uint32_t Configure(std::uint32_t baud, int dataBits, int parity, int stopBits) override;
    std::uint32_t SetEventMask(std::uint32_t mask) override;
    std::uint32_t SetHandshake(int mode) override;
    std::uint32_t SetReadMode(int mode) override;
    std::uint32_t BaudRate() override;
    std::uint32_t Handshake() override;
    std::uint32_t Write(const std::uint8_t* data, std::size_t length, std::size_t* written, int timeoutMs) override;
    std::uint32_t Read(std::uint8_t* data, std::size_t length, std::size_t* read, int timeoutMs) override;
    std::uint32_t LineErrors() override;
    std::uint32_t ModemStatus() override;
    bool IsOpen() const override { return fd_.load() >= 0; }

    std::uint32_t StartListener() override;
    void StopListener() override;

    // The code the listener thread ended with (0 after a requested stop).
    std::uint32_t ListenerResult() const { return listenerResult_.load(); }
    bool ListenerRunning() const override { return listenerRunning_.load(); }

private:
    void Listen();
    // Events seen since the last wake: line errors, breaks and modem line changes.
    std::uint32_t PendingLineEvents(std::uint32_t& errorWord, std::uint32_t& modem);
    void Wake();

    std::atomic<int> fd_{-1};
    std::atomic<int> wakeFd_{-1};
    bool overlapped_ = false;
    std::atomic<int> readMode_{0};
    std::thread listener_;
    std::atomic<bool> listenerRunning_{false};
    std::atomic<std::uint32_t> listenerResult_{0};

    // Driver counters at the last look (listener thread only).
    struct Counts {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
        bool known = false;
    } counts_;
    std::uint32_t lastModem_ = 0;
};

} // namespace vantrel
