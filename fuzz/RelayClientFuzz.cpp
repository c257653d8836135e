// A client's byte stream through the relay, in reads cut where the input's first byte says, with
// the current aircraft from the second byte and the joystick ready or not from the third. Whatever
// the bytes, the relay may only answer with link status, hand the script texts of the protocol's
// form, and drive the joystick with devices 1 to 16.
#include "core/devices/VirtualJoystick.h"
#include "core/net/ClientRelay.h"
#include "core/protocol/MessageBuilders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

using namespace vantrel;

namespace {

class Connection : public ClientConnection {
public:
    bool Send(const void* bytes, std::size_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        const auto header = DecodeMessageHeader(std::span<const std::uint8_t>(p, count));
        if (count != kLinkStatusMessageSize || !header || header->dtype != Dtype::LinkStatus) std::abort();
        return true;
    }
    bool SetNoDelay(bool) override { return true; }
    void HardClose() override {}
    bool IsOpen() const override { return true; }
    SocketAddress PeerAddress() const override { return {kLoopbackAddress, 40000}; }
    std::uint64_t Key() const override { return 1; }
};

class CheckingJoystick : public VirtualJoystick {
public:
    bool vJoyEnabled() override { return true; }
    std::optional<std::string> GetvJoyManufacturerString() override { return std::nullopt; }
    bool AcquireVJD(std::uint32_t device) override { return Check(device); }
    bool SetBtn(std::uint32_t, std::uint32_t device, std::uint32_t b) override {
        return Check(device) && b >= 1 && b <= 128 ? true : Fail();
    }
    bool SetAxis(std::uint32_t, std::uint32_t device, std::uint32_t u) override {
        return Check(device) && u >= 0x31 && u <= 0x38 ? true : Fail();
    }
    bool SetDiscPov(std::uint32_t, std::uint32_t device, std::uint32_t p) override {
        return Check(device) && p >= 1 && p <= 4 ? true : Fail();
    }
    bool SetContPov(std::uint32_t, std::uint32_t device, std::uint32_t p) override {
        return Check(device) && p >= 1 && p <= 4 ? true : Fail();
    }

private:
    static bool Check(std::uint32_t device) { return device >= 1 && device <= 16 ? true : Fail(); }
    static bool Fail() {
        std::abort();
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t cut = static_cast<std::size_t>(data[0]) * 3 + 1;
    const std::int64_t aircraft = data[1] % 9;
    const bool joystickReady = data[2] & 1;
    CheckingJoystick joystick;
    ClientRelay::Dependencies d;
    d.running = [] { return true; };
    d.currentAircraft = [aircraft] { return aircraft; };
    d.linkState = [] { return 1; };
    d.joystickReady = [joystickReady] { return joystickReady; };
    d.sendToScript = [](std::string_view text) {
        // The client's own version fields are relayed as they came (only the major one is
        // checked), so the third field is any number; the source kind is always the server's.
        if (text.rfind("dcsworld,2,", 0) != 0) std::abort();
        std::string_view rest = text.substr(11);
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0 || rest.substr(digits, 3) != ",2,") std::abort();
        return true;
    };
    d.joystick = &joystick;
    d.sleep = [](std::chrono::milliseconds) {};
    ClientRelay relay(std::move(d));
    auto client = std::make_shared<Connection>();
    relay.OnClientAccepted(client);
    const std::span<const std::uint8_t> stream(data + 3, size - 3);
    std::vector<std::uint8_t> read;
    for (std::size_t pos = 0; pos < stream.size();) {
        const std::size_t n = std::min(cut, stream.size() - pos);
        read.assign(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                    stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (!relay.OnClientData(client, read.data(), read.size())) break;
    }
    for (const auto& info : relay.Clients()) {
        if (info.aircraft < 0 || info.aircraft > 7) std::abort();
        if (info.aircraft == 0 && !info.subscriptions.empty()) std::abort();
    }
    relay.OnClientClosed(client);
    if (!relay.Clients().empty()) std::abort();
    return 0;
}
