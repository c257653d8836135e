#pragma once
// The top-level windows of an X display as the window manager lists them, and their titles.
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct XFreer {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

// A 32-bit (long) or 8-bit property of a window as raw items; empty when missing.
template <typename T>
std::vector<T> XWindowProperty(Display* d, Window w, Atom atom, Atom type, int format) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1L << 16, False, type, &actualType, &actualFormat, &count, &after, &raw) !=
        Success)
        return {};
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || actualFormat != format || (type != AnyPropertyType && actualType != type)) return {};
    const T* items = reinterpret_cast<const T*>(data.get());
    return std::vector<T>(items, items + count);
}

// The windows of the manager's _NET_CLIENT_LIST; without a manager that keeps one, the root
// window's children and their children (client windows in the frames of such a manager).
std::vector<Window> TopLevelWindows(Display* display);

// _NET_WM_NAME (UTF-8), else WM_NAME; empty when the window has neither (or is gone).
std::string WindowTitle(Display* display, Window window);

// The first top-level window with exactly this title. X errors (a window that went away while
// it was looked at) are the caller's to trap.
std::optional<Window> FindTopLevelWindow(Display* display, const std::string& title);

} // namespace vantrel
