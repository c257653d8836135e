#pragma once
// The ICP device's handler on the serial listener thread: answers line requests with 24-byte LCD
// lines and hands key and wheel events to the input translator, sending a command it returns to
// the simulator. A line error of a single kind ends the connection.
#include "core/net/IcpInputTranslator.h"
#include "core/serial/IcpLcd.h"
#include "core/serial/IcpMessageStream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vantrel {

class IcpDevice {
public:
    struct Dependencies {
        std::function<bool()> windowExists;          // false: events are ignored
        std::function<std::int64_t()> currentPlane;
        std::function<DedScreen()> dedScreen;        // a copy taken under the page's lock
        std::function<std::optional<BmsDedLine>(int)> bmsLine; // Falcon BMS DED line n, when known
        std::function<bool(std::string_view)> sendToSimulator;
        // Writes one whole reply; false when it did not go out at once (it is then dropped).
        std::function<bool(const std::uint8_t*, std::size_t)> write;
        IcpInputTranslator* translator = nullptr;
    };

    explicit IcpDevice(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    // The serial event handler; returns 0 to end the connection.
    int HandleIcpEvent(std::uint32_t event, const std::uint8_t* data, std::size_t length);

    // Line replies written and lost so far (for the window and the tests).
    std::uint64_t LinesWritten() const { return linesWritten_; }
    std::uint64_t LinesLost() const { return linesLost_; }

private:
    void Dispatch(const IcpMessage& message);
    void AnswerLines(char selector);

    Dependencies deps_;
    IcpMessageStream stream_;
    std::atomic<std::uint64_t> linesWritten_{0};
    std::atomic<std::uint64_t> linesLost_{0};
};

} // namespace vantrel
