#pragma once
// Keystrokes through the X server's XTEST extension: they reach whichever window has the
// keyboard focus, as typed keys would. Virtual keys map to X key symbols (the extended Enter is
// the keypad's Enter). The display is opened on first use; without one, keys go nowhere.
#include "core/platform/KeyInjector.h"

#include <mutex>
#include <string>

struct _XDisplay;

namespace vantrel {

class XTestKeyInjector final : public KeyInjector {
public:
    // displayName empty: $DISPLAY.
    explicit XTestKeyInjector(std::string displayName = {});
    ~XTestKeyInjector() override;
    XTestKeyInjector(const XTestKeyInjector&) = delete;
    XTestKeyInjector& operator=(const XTestKeyInjector&) = delete;

    void KeyDown(int virtualKey) override;
    void KeyUp(int virtualKey) override;
    void TapKey(int virtualKey, bool extended, int scanCode) override;

    // The X key symbol a virtual key is sent as; 0 for keys that have none.
    static unsigned long KeySymOf(int virtualKey, bool extended);

private:
    bool Send(int virtualKey, bool extended, bool press);

    std::mutex mutex_;
    std::string displayName_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool hasXTest_ = false;
};

} // namespace vantrel
