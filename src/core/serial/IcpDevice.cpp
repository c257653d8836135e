/*
 * Turns serial listener events from the ICP device into actions. Received bytes go through the
 * message stream, and each complete message either brings LCD line replies built from the current
 * plane's DED or becomes a key or wheel command for the simulator. Error events decide whether the
 * listener keeps the connection. The written and lost counters are atomics, so they can be read
 * from outside the listener thread.
 */
#include "core/serial/IcpDevice.h"

#include "core/protocol/ProtocolCodes.h"
#include "core/platform/SerialCodes.h"

#include <cstring>

namespace vantrel {
namespace {

// A line error word of exactly one of these kinds means the line cannot be trusted any more.
bool EndsConnection(std::uint32_t errors) {
    using namespace serial;
    switch (errors) {
    case kErrorRxOver:
    case kErrorOverrun:
    case kErrorParity:
    case kErrorFrame:
    case kErrorBreak:
    case kErrorTxFull:
    case kErrorIo:
    case kErrorMode:
        return true;
    default:
        return false;
    }
}

} // namespace

int IcpDevice::HandleIcpEvent(std::uint32_t event, const std::uint8_t* data, std::size_t length) {
    // When a window check is given and fails, every event is swallowed, but 1 is returned so the
    // connection stays open.
    if (deps_.windowExists && !deps_.windowExists()) return 1;
    if (event == serial::kEventRxChar && length != 0 && data != nullptr) {
        for (const IcpMessage& m : stream_.Feed(data, length)) Dispatch(m);
        return 1;
    }
    if (event == serial::kEventErr && length == 4 && data != nullptr) {
        std::uint32_t errors;
        // memcpy reads the four-byte error word without assuming the buffer is aligned.
        std::memcpy(&errors, data, sizeof errors);
        return EndsConnection(errors) ? 0 : 1;
    }
    return 1;
}

void IcpDevice::Dispatch(const IcpMessage& message) {
    switch (message.kind) {
    case IcpMessage::Kind::LineRequest:
        AnswerLines(message.selector);
        return;
    case IcpMessage::Kind::Key:
    case IcpMessage::Kind::Wheel: {
        if (deps_.translator == nullptr) return;
        // Without a plane source the plane is 0, and the translator receives it as is.
        std::int64_t plane = deps_.currentPlane ? deps_.currentPlane() : 0;
        std::string command = message.kind == IcpMessage::Kind::Key
                                  ? deps_.translator->TranslateButton(plane, message.number, message.value)
                                  : deps_.translator->TranslateWheel(plane, message.number, message.value);
        if (!command.empty() && deps_.sendToSimulator) deps_.sendToSimulator(command);
        return;
    }
    }
}

void IcpDevice::AnswerLines(char selector) {
    int first, last;
    if (selector >= '0' && selector <= '4') {
        first = last = selector - '0';
    } else if (selector == '6') {
        first = 0;
        last = kIcpLineCount - 1;
    } else {
        return;
    }
    // Only the F-16C and Falcon BMS planes fetch screen data; every other plane gets an empty
    // DedScreen and no BMS line, and MakeIcpLine draws its notice instead.
    std::int64_t plane = deps_.currentPlane ? deps_.currentPlane() : 0;
    // One copy of the page serves the whole request, so its lines never mix two pages.
    DedScreen ded;
    if (plane == PlaneId::F16C && deps_.dedScreen) ded = deps_.dedScreen();
    for (int n = first; n <= last; ++n) {
        std::optional<BmsDedLine> bms;
        if (plane == PlaneId::F16Bms && deps_.bmsLine) bms = deps_.bmsLine(n);
        IcpLine line = MakeIcpLine(static_cast<int>(plane), n, ded, bms ? &*bms : nullptr);
        // Every line counts once, as written or as lost; with no writer set, the line counts as
        // lost.
        bool sent = deps_.write && deps_.write(line.data(), line.size());
        (sent ? linesWritten_ : linesLost_).fetch_add(1);
    }
}

} // namespace vantrel
