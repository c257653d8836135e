/*
 * Lists an X display's top-level windows from the manager's _NET_CLIENT_LIST, falling back to the
 * root's children and grandchildren, and reads each window's title from _NET_WM_NAME or WM_NAME.
 * FindTopLevelWindow walks that list in order and returns the first exact title match.
 */
#include "platform/linux/X11TopLevelWindows.h"

#include <X11/Xatom.h>

namespace vantrel {

namespace {
std::vector<Window> Children(Display* display, Window window) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    // A failed query, such as on a window that is gone, gives an empty list; the returned array is
    // freed with XFree.
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}
} // namespace

std::vector<Window> TopLevelWindows(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    std::vector<long> listed = XWindowProperty<long>(display, root, clientList, XA_WINDOW, 32);
    // The property holds the ids as longs; each becomes a Window.
    std::vector<Window> out(listed.begin(), listed.end());
    if (!out.empty()) return out;
    // No list: the root window's children, and theirs, where a manager that keeps no list
    // (Weston's for XWayland) has put each client window into a frame of its own.
    const std::vector<Window> children = Children(display, root);
    // Each child comes before its own children, one level deep.
    for (Window child : children) {
        out.push_back(child);
        for (Window inner : Children(display, child)) out.push_back(inner);
    }
    return out;
}

std::string WindowTitle(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    std::vector<char> name = XWindowProperty<char>(display, window, netWmName, utf8String, 8);
    // An empty _NET_WM_NAME also falls through to WM_NAME.
    if (!name.empty()) return std::string(name.begin(), name.end());
    name = XWindowProperty<char>(display, window, XA_WM_NAME, XA_STRING, 8);
    return std::string(name.begin(), name.end());
}

std::optional<Window> FindTopLevelWindow(Display* display, const std::string& title) {
    for (Window w : TopLevelWindows(display))
        if (WindowTitle(display, w) == title) return w;
    return std::nullopt;
}

} // namespace vantrel
