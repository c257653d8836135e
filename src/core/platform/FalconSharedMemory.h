#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace vantrel {

// The DED of Falcon BMS as its flight-data area holds it: 5 lines of 26 characters, and the
// inverse-video marks laid out the same way.
struct DedBlocks {
    static constexpr std::size_t kSize = 130;
    std::array<std::uint8_t, kSize> text{};
    std::array<std::uint8_t, kSize> marks{};
    bool operator==(const DedBlocks&) const = default;
};

// Falcon BMS as the program reaches it: its process, and the DED in its shared-memory areas.
class FalconSharedMemory {
public:
    virtual ~FalconSharedMemory() = default;
    // True while "Falcon BMS.exe" runs for this user.
    virtual bool IsFalconRunning() = 0;
    // The current DED blocks, opening the areas first when they are not open; nothing while
    // they cannot be opened (the simulator starting up, not in a flight, or not reachable).
    virtual std::optional<DedBlocks> ReadDed() = 0;
    // Forgets the open areas (the simulator was found not running).
    virtual void CloseAreas() = 0;
};

} // namespace vantrel
