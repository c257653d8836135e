#pragma once
// Keystrokes through SendInput: they reach the foreground window as typed keys would. Each key
// goes as its set-1 scan code (KEYEVENTF_SCANCODE, with the extended flag for the keys of the
// extended block), since games that read the keyboard through DirectInput see scan codes only;
// the virtual key goes along for the window messages. Windows refuses input meant for a program
// running with higher rights (an elevated simulator): the log says so once per run of refusals.
#include "core/log/Log.h"
#include "core/platform/KeyInjector.h"

#include <atomic>
#include <utility>

namespace vantrel::windows_platform {

class SendInputKeyInjector final : public KeyInjector {
public:
    explicit SendInputKeyInjector(Logger log = {}) : log_(std::move(log)) {}

    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    void TapKey(int virtualKey, bool extended, int scanCode) override;

    // The set-1 scan code a virtual key is sent with; 0 for keys that have none. A key and its
    // keypad twin (kPageUp and keypad 9, Enter and keypad Enter) share it; the extended flag
    // tells them apart.
    static int ScanCodeOf(int virtualKey);

private:
    bool Send(int virtualKey, bool extended, int scanCode, bool press);

    Logger log_;
    std::atomic<bool> refusing_{false};
};

} // namespace vantrel::windows_platform
