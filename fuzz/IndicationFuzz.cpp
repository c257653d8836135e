// Indication text from the simulator link: parse it and run everything that consumes a parse.
#include "core/cockpit/CduRenderer.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationFlatten.h"
#include "core/cockpit/IndicationParser.h"
#include "core/cockpit/PlaneIdentification.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto list = vantrel::ParseIndicationText(reinterpret_cast<const char*>(data), size);
    // Text that does not parse ends the run; only a parsed list goes on to the consumers below.
    if (!list) return 0;
    // Devices 0 through 8, both ends included, are each tried for plane identification.
    for (int device = 0; device <= 8; ++device)
        (void)vantrel::IdentifyPlane(*list, device);
    vantrel::DedScreen screen;
    (void)vantrel::RenderDedPage(*list, screen);
    vantrel::CduScreen cdu;
    (void)vantrel::RenderCduPage(*list, cdu);
    std::array<std::uint8_t, vantrel::kIndicationHeaderSize> header{};
    auto message = vantrel::FlattenIndication(*list, header);
    // The flattened message must hold at least the header's bytes; a shorter result traps, which
    // the fuzzer reports as a crash.
    if (message.size() < vantrel::kIndicationHeaderSize) __builtin_trap();
    return 0;
}
