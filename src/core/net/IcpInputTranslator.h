#pragma once
// Turns the ICP device's key and wheel events into simulator input for the plane being flown:
// clickable-action commands of the UFC for the DCS F-16C (returned as text for the simulator
// link), keystrokes for the Falcon BMS F-16 (injected; the text is empty), nothing otherwise.
#include "core/platform/KeyInjector.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace vantrel {

// The UFC command of the DCS F-16C for an ICP key index (the device's numbering), and whether
// the key sends its state negated. The web client's keypad is served this table.
inline constexpr int kF16UfcDevice = 17; // the simulator's device of those commands
struct F16IcpCommand {
    int command;
    bool negated;
};
F16IcpCommand F16IcpCommandOf(int button);

class IcpInputTranslator {
public:
    // keys may be null: the Falcon BMS keystrokes then go nowhere.
    explicit IcpInputTranslator(KeyInjector* keys) : keys_(keys) {}

    std::string TranslateButton(std::int64_t plane, int button, int state);
    std::string TranslateWheel(std::int64_t plane, int wheel, int position);

private:
    void BmsButton(int button, int state);
    void BmsWheel(int wheel, int position);
    void TapWithModifiers(std::initializer_list<int> modifiers, int virtualKey, bool extended, int scanCode);

    KeyInjector* keys_;
    std::mutex wheelMutex_;
    // Last positions of the Falcon BMS wheels 0 to 3, for the life of the process.
    std::array<int, 4> wheelPositions_{};
};

} // namespace vantrel
