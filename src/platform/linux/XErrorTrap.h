#pragma once
// X errors without ending the process: Xlib's default handler exits on any error, and a
// window that went away between two requests is an everyday event here.
#include <X11/Xlib.h>

namespace vantrel {

// Counts the X errors this thread's requests cause while it lives. Installs (once per
// process) an error handler that records errors instead of exiting.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to answer every request made so far; true when one of them failed.
    bool Failed();

private:
    Display* display_;
    unsigned long before_;
};

// Keeps a broken connection (the X server went away) from ending the process: Xlib's default
// handler exits, and would do so from whichever thread used the connection. After the break the
// flag is set and every call on that connection fails at once; the owner closes and reopens it.
void SurviveConnectionLoss(Display* display, bool* broken);

} // namespace vantrel
