/*
 * Maps ICP key and wheel events to simulator input. For the DCS F-16C, a key becomes a UFC
 * command, with its state negated for some keys, and a wheel becomes a command with a value from
 * its position. Both are formatted as the text the simulator link sends. For the Falcon BMS F-16,
 * keys and wheels are injected as keystrokes and the returned text is empty. Falcon BMS wheel
 * positions are remembered under a mutex, so that only a change sends a key.
 */
#include "core/net/IcpInputTranslator.h"

#include "core/protocol/ProtocolCodes.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace vantrel {
namespace {

constexpr int kScanAdd = 0x4E;
constexpr int kScanSubtract = 0x4A;

} // namespace

// UFC commands of the DCS F-16C for the device's keys 0 to 30 (6 to 14 are computed).
F16IcpCommand F16IcpCommandOf(int button) {
    // Keys 6 to 14, and any index outside 0 to 30, fall through the switch.
    switch (button) {
    case 0: return {3012, false};
    case 1: return {3013, false};
    case 2: return {3014, false};
    case 3: return {3015, false};
    case 4: return {3018, false};
    case 5: return {3019, false};
    case 15: return {3002, false};
    case 16: return {3017, false};
    case 17: return {3016, false};
    case 18: return {3024, false};
    case 19: return {3030, false};
    case 20: return {3031, true};
    case 21: return {3025, false};
    case 22: return {3026, true};
    case 23: return {3034, false};
    case 24: return {3035, true};
    case 25: return {3032, true};
    case 26: return {3033, false};
    case 27: return {3028, false};
    case 28: return {3029, true};
    case 29: return {3027, false};
    case 30: return {3027, true};
    default: break;
    }
    // Keys 6 to 14 map to consecutive commands, so 6 gives 3003 and 14 gives 3011. Any other
    // unlisted index is returned as its own command, unnegated.
    if (button >= 6 && button <= 14) return {button + 2997, false};
    return {button, false};
}

std::string IcpInputTranslator::TranslateButton(std::int64_t plane, int button, int state) {
    if (plane == PlaneId::F16C) {
        const F16IcpCommand b = F16IcpCommandOf(button);
        char text[96];
        std::snprintf(text, sizeof text, "dcsworld,2,0,2,6,6,6,9,%d,%d,%d", kF16UfcDevice, b.command,
                      b.negated ? -state : state);
        return text;
    }
    // Falcon BMS keys are injected here, and the returned text stays empty.
    if (plane == PlaneId::F16Bms) BmsButton(button, state);
    return {};
}

std::string IcpInputTranslator::TranslateWheel(std::int64_t plane, int wheel, int position) {
    if (plane == PlaneId::F16C) {
        // Position 4 on wheel 1 gives x = 4/12 and the value "0.3". Wheels 0 and 2 count the other
        // way, so the same position gives "0.7". Nothing clamps x, so a position above 12 sends a
        // value over 1.
        double x = position / 12.0;
        int command = wheel;
        double value = 1.0;
        switch (wheel) {
        case 0: command = 3022; value = 1 - x; break;
        case 1: command = 3020; value = x; break;
        case 2: command = 3023; value = 1 - x; break;
        case 3: command = 3021; value = x; break;
        // Any other wheel sends its own index as the command, with value 1.0.
        default: break;
        }
        // One decimal, always with a point: the text must not follow the user's locale.
        char number[32];
        auto end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 1).ptr;
        // The "17" in this prefix is the same device number as kF16UfcDevice.
        return "dcsworld,2,0,2,6,6,6,9,17," + std::to_string(command) + "," + std::string(number, end);
    }
    if (plane == PlaneId::F16Bms) BmsWheel(wheel, position);
    return {};
}

void IcpInputTranslator::TapWithModifiers(std::initializer_list<int> modifiers, int virtualKey, bool extended,
                                          int scanCode) {
    if (keys_ == nullptr) return;
    for (int m : modifiers) keys_->KeyDown(m);
    keys_->TapKey(virtualKey, extended, scanCode);
    for (int m : modifiers) keys_->KeyUp(m); // released in the order they were pressed
}

void IcpInputTranslator::BmsButton(int button, int state) {
    // Keys act on release, except 27 (every state) and 28 (press only).
    bool acts = button == 27 ? true : button == 28 ? state != 0 : state != 1;
    if (!acts) return;
    // Keys 0 to 14 rely on the virtual-key codes following one another: key 6 taps kNumpad0 + 1,
    // and key 14 taps kNumpad0 + 9.
    if (button >= 0 && button <= 5) return TapWithModifiers({}, vk::kF1 + button, false, 0);
    if (button >= 6 && button <= 14) return TapWithModifiers({}, vk::kNumpad0 + (button - 5), false, 0);
    switch (button) {
    case 15: return TapWithModifiers({}, vk::kNumpad0, false, 0);
    case 16: return TapWithModifiers({}, vk::kDecimal, false, 0);
    case 17: return TapWithModifiers({}, vk::kReturn, true, 0);
    case 18: return TapWithModifiers({vk::kShift}, vk::kDivide, true, 0);
    // Add and subtract pass an explicit scan code; every other key here passes 0.
    case 19: return TapWithModifiers({}, vk::kAdd, false, kScanAdd);
    case 20: return TapWithModifiers({}, vk::kSubtract, false, kScanSubtract);
    case 21: return TapWithModifiers({vk::kShift}, vk::kPageUp, true, 0);
    case 22: return TapWithModifiers({vk::kShift}, vk::kInsert, true, 0);
    case 23: return TapWithModifiers({}, vk::kUp, true, 0);
    case 24: return TapWithModifiers({}, vk::kDown, true, 0);
    case 25: return TapWithModifiers({}, vk::kLeft, true, 0);
    case 26: return TapWithModifiers({}, vk::kRight, true, 0);
    case 27: return TapWithModifiers({}, vk::kDivide, true, 0);
    case 28: return TapWithModifiers({vk::kShift}, vk::kReturn, false, 0);
    default: return;
    }
}

void IcpInputTranslator::BmsWheel(int wheel, int position) {
    // Only wheels 0 to 3 have a remembered position; a higher index has nothing to compare with.
    if (wheel < 0 || wheel > 3) return;
    int previous;
    {
        // Only the read and update of the remembered position hold the lock; the keystrokes are
        // sent after the lock is released.
        std::lock_guard lock(wheelMutex_);
        previous = wheelPositions_[static_cast<std::size_t>(wheel)];
        // An unchanged position sends nothing. The first event for a wheel is compared with 0.
        if (previous == position) return;
        wheelPositions_[static_cast<std::size_t>(wheel)] = position;
    }
    // Going from 3 to 5 on wheel 0 counts as up and taps subtract with Shift and Control held;
    // going from 5 back to 3 taps add.
    bool up = position > previous;
    int key = up ? vk::kSubtract : vk::kAdd;
    int scan = up ? kScanSubtract : kScanAdd;
    if (wheel == 0) TapWithModifiers({vk::kShift, vk::kControl}, key, false, scan);
    // Wheels 1 and 3 only update their remembered position and send no key.
    if (wheel == 2) TapWithModifiers({vk::kShift, vk::kAlt}, key, false, scan);
}

} // namespace vantrel
