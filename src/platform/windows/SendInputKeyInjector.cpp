/*
 * Turns a virtual key into one SendInput keyboard event carrying a scan code. KeyDown, KeyUp and
 * TapKey all go through Send, which uses the caller's scan code or falls back to ScanCodeOf, and
 * sends nothing for a key with neither. A refused SendInput sets refusing_ so that only the first
 * refusal of a run is logged. The next accepted key clears it again.
 */
#include "platform/windows/SendInputKeyInjector.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace vantrel::windows_platform {

int SendInputKeyInjector::ScanCodeOf(int virtualKey) {
    // F1 to F24 are not one run of scan codes.
    static constexpr int kFunctionKeys[24] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
                                              0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    // Keypad 0 to 9, in the keypad's layout.
    static constexpr int kKeypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    // The function-key range is half-open over 24 keys, so vk::kF1 + 23 is the last one. The
    // keypad test below is inclusive over ten keys.
    if (virtualKey >= vk::kF1 && virtualKey < vk::kF1 + 24) return kFunctionKeys[virtualKey - vk::kF1];
    if (virtualKey >= vk::kNumpad0 && virtualKey <= vk::kNumpad0 + 9) return kKeypad[virtualKey - vk::kNumpad0];
    switch (virtualKey) {
    case vk::kReturn: return 0x1C;
    case vk::kShift: return 0x2A;
    case vk::kControl: return 0x1D;
    case vk::kAlt: return 0x38;
    case vk::kPageUp: return 0x49;
    case vk::kInsert: return 0x52;
    case vk::kLeft: return 0x4B;
    case vk::kUp: return 0x48;
    case vk::kRight: return 0x4D;
    case vk::kDown: return 0x50;
    case vk::kMultiply: return 0x37;
    case vk::kAdd: return 0x4E;
    case vk::kSubtract: return 0x4A;
    case vk::kDecimal: return 0x53;
    case vk::kDivide: return 0x35;
    // Any other key gets 0 here, so Send refuses it unless the caller supplies a scan code of its
    // own.
    default: return 0;
    }
}

bool SendInputKeyInjector::Send(int virtualKey, bool extended, int scanCode, bool press) {
    // Only TapKey can pass a non-zero scanCode. KeyDown and KeyUp pass 0, so they always rely on
    // ScanCodeOf.
    const int scan = scanCode != 0 ? scanCode : ScanCodeOf(virtualKey);
    if (scan == 0) return false;
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    input.ki.wScan = static_cast<WORD>(scan);
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (extended ? KEYEVENTF_EXTENDEDKEY : 0u) | (press ? 0u : KEYEVENTF_KEYUP);
    if (::SendInput(1, &input, sizeof input) == 1) {
        refusing_.store(false);
        return true;
    }
    const DWORD error = ::GetLastError();
    // exchange returns the old value, so only the change from false to true logs: a stream of
    // refused keys gives one warning until a key gets through.
    if (!refusing_.exchange(true))
        log_.Warning("Windows refused the keystrokes for Falcon BMS (" + SystemErrorText(error) +
                     "); a simulator run as administrator takes keys only from a program run the same way");
    return false;
}

void SendInputKeyInjector::KeyDown(int virtualKey) { Send(virtualKey, false, 0, true); }

void SendInputKeyInjector::KeyUp(int virtualKey) { Send(virtualKey, false, 0, false); }

void SendInputKeyInjector::TapKey(int virtualKey, bool extended, int scanCode) {
    // A refused press sends no release and skips the pause.
    if (!Send(virtualKey, extended, scanCode, true)) return;
    // Pressed and released apart, as a typed key is.
    ::Sleep(1);
    Send(virtualKey, extended, scanCode, false);
}

} // namespace vantrel::windows_platform
