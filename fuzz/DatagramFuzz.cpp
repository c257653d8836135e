// Datagrams from the simulator-side script: any bytes must get a verdict without reading outside
// the datagram, and an accepted one must hold the fields its checks promise.
#include "core/net/DatagramValidator.h"
#include "core/net/ScriptCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const DatagramResult r = ValidateDatagram(bytes);
    const bool shape = size >= kMinDatagramSize && data[kMessageTagSize] == ',';
    if ((r.verdict == DatagramVerdict::Ignored) == shape) std::abort();
    if (r.verdict != DatagramVerdict::Accepted) {
        if (!r.payload.empty()) std::abort();
        return 0;
    }
    const MessageHeader& h = r.header;
    if (!HasMessageTag(h) || h.version_major != kProtocolVersionMajor || h.stype != Stype::FromSimulator ||
        h.dtype < Dtype::FirstFromSimulator || h.dtype > Dtype::LastFromSimulator)
        std::abort();
    if (!r.payload.empty()) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(r.payload.data());
        if (first < data || first + r.payload.size() != data + size) std::abort();
        if (first[-1] != ',' || h.dtype == Dtype::Heartbeat) std::abort();
    }
    return 0;
}
