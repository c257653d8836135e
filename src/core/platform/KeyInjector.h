#pragma once
// Synthesised keystrokes for the window that has the keyboard focus. Keys are named by virtual
// key codes (the values below); the platform maps them to its own key symbols.
#include <cstdint>

namespace vantrel {

namespace vk {
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kPageUp = 0x21;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kNumpad0 = 0x60; // to kNumpad0 + 9
inline constexpr int kMultiply = 0x6A;
inline constexpr int kAdd = 0x6B;
inline constexpr int kSubtract = 0x6D;
inline constexpr int kDecimal = 0x6E;
inline constexpr int kDivide = 0x6F;
inline constexpr int kF1 = 0x70; // to kF1 + 23
} // namespace vk

class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    virtual void KeyDown(int virtualKey) = 0;
    virtual void KeyUp(int virtualKey) = 0;
    // Press and release. extended: the key of the extended block (Enter extended is the keypad
    // Enter); scanCode 0 means the key's own.
    virtual void TapKey(int virtualKey, bool extended, int scanCode) = 0;
};

} // namespace vantrel
