/*
 * Describes the monitors of an X display for the layout code: RandR 1.5 monitors, or the whole
 * screen without them, each with a scale, a primary mark, an index and a work rectangle clipped
 * from the manager's _NET_WORKAREA. Every call opens its own display connection and closes it on
 * return, and reads monitors under a server grab. The scale comes from Xft.dpi in the resource
 * database when that key is present, otherwise from each monitor's physical width.
 * LookUpMonitorName finds a monitor by the same name EnumerateMonitors reports and reads its
 * monitor name from the first output's EDID.
 */
#include "platform/linux/XRandrDisplayTopology.h"

#include "core/layout/DisplayScale.h"
#include "platform/linux/EdidMonitorName.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>

namespace vantrel {

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

DisplayPtr OpenDisplay(const std::string& name) {
    return DisplayPtr(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
}

// Keeps other clients still while monitors and their outputs are read: an output that went
// away between two requests would raise an X error, and Xlib's default handler ends the process.
class ServerGrab {
public:
    // Nothing else changes the server until the grab ends; the destructor's sync makes sure the
    // ungrab has reached the server before the caller goes on.
    explicit ServerGrab(Display* d) : d_(d) { XGrabServer(d_); }
    ~ServerGrab() {
        XUngrabServer(d_);
        XSync(d_, False);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* d_;
};

struct MonitorsFree {
    void operator()(XRRMonitorInfo* m) const {
        if (m) XRRFreeMonitors(m);
    }
};

// RandR 1.5 monitors of the root window; nothing when the server is older or lacks RandR.
std::unique_ptr<XRRMonitorInfo, MonitorsFree> GetMonitors(Display* d, int& count) {
    // The count stays 0 on every path that returns no monitors, so callers can loop over it
    // unchecked.
    count = 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor)) return nullptr;
    // XRRGetMonitors needs RandR 1.5.
    if (major < 1 || (major == 1 && minor < 5)) return nullptr;
    std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
        XRRGetMonitors(d, DefaultRootWindow(d), True, &count));
    if (!monitors) count = 0;
    return monitors;
}

std::string AtomName(Display* d, Atom atom) {
    if (atom == None) return {};
    std::unique_ptr<char, XFreer> name(XGetAtomName(d, atom));
    return name ? std::string(name.get()) : std::string();
}

// A property of the root window as raw items (8-bit or 32-bit, the latter as longs).
template <typename T> std::vector<T> RootProperty(Display* d, const char* atomName, Atom type, int format) {
    // Only an existing atom is looked up, so a property never set gives an empty vector without
    // creating the atom.
    Atom atom = XInternAtom(d, atomName, True);
    if (atom == None) return {};
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, 1L << 20, False, type, &actualType,
                           &actualFormat, &count, &after, &raw) != Success)
        return {};
    std::unique_ptr<unsigned char, XFreer> data(raw);
    // A property of another type or format is treated as missing.
    if (!data || actualType != type || actualFormat != format) return {};
    const T* items = reinterpret_cast<const T*>(data.get());
    return std::vector<T>(items, items + count);
}

// _NET_WORKAREA holds x, y, width and height for each desktop, and _NET_CURRENT_DESKTOP picks the
// block. With eight values, current desktop 1 and block {0,32,1920,1048}, the result is
// {0,32,1920,1080}.
std::optional<RectI> WorkArea(Display* d) {
    std::vector<long> area = RootProperty<long>(d, "_NET_WORKAREA", XA_CARDINAL, 32);
    std::vector<long> current = RootProperty<long>(d, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 32);
    size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
    // A current desktop with no block of its own falls back to desktop 0.
    if (area.size() < 4 * (desktop + 1)) desktop = 0;
    if (area.size() < 4) return std::nullopt;
    const long* a = &area[4 * desktop];
    // A zero or negative size counts as no work area.
    if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
    return RectI{static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(a[0] + a[2]),
                 static_cast<int32_t>(a[1] + a[3])};
}

std::optional<RectI> Intersect(const RectI& a, const RectI& b) {
    RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // Rectangles that only touch or do not overlap give nothing.
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

std::optional<std::string> OutputEdidName(Display* d, RROutput output) {
    Atom edid = XInternAtom(d, RR_PROPERTY_RANDR_EDID, True);
    if (edid == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // 256 longs: the base block and a few extension blocks; only the base block is read.
    if (XRRGetOutputProperty(d, output, edid, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                             &after, &raw) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || format != 8) return std::nullopt;
    return EdidMonitorName(std::span<const std::uint8_t>(data.get(), count));
}

} // namespace

// Reads the last Xft.dpi entry of resource text such as "Xft.dpi:\t144", allowing spaces or tabs
// before and after the colon. Lines with the key only as a prefix, such as "Xft.dpiX: 3", are
// skipped because no colon follows the key.
int ScalePercentFromResources(std::string_view resources) {
    constexpr std::string_view kKey = "Xft.dpi";
    std::optional<double> dpi;
    while (!resources.empty()) {
        size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // A last line without a newline is still read, and ends the loop.
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() != ':') continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // from_chars reads the leading number and ignores what follows; an entry that does not
        // start with a number clears any earlier value.
        double value = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        // Later entries override earlier ones, as in the resource database.
        if (ec == std::errc())
            dpi = value;
        else
            dpi.reset();
    }
    // No value, or one outside 24..960 dpi, gives the plain 100 percent.
    if (!dpi || !std::isfinite(*dpi) || *dpi < 24 || *dpi > 960) return 100;
    return ScalePercentOfDpi(*dpi);
}

XRandrDisplayTopology::XRandrDisplayTopology(std::string displayName)
    : displayName_(std::move(displayName)) {}

std::vector<MonitorInfo> XRandrDisplayTopology::EnumerateMonitors() const {
    DisplayPtr display = OpenDisplay(displayName_);
    if (!display) return {};
    Display* d = display.get();

    // The desktop's own setting (Xft.dpi) is the scale the user chose; without it each monitor's
    // scale follows from its physical size.
    std::vector<char> resources = RootProperty<char>(d, "RESOURCE_MANAGER", XA_STRING, 8);
    const std::string_view resourceText(resources.data(), resources.size());
    // Decides between the desktop's scale and the physical one; the scale itself is 100 when the
    // key is present but its value unusable.
    const bool desktopScale = resourceText.find("Xft.dpi") != std::string_view::npos;
    const int scale = ScalePercentFromResources(resourceText);
    // Read before the grab; a missing work area leaves each monitor's work rectangle equal to its
    // monitor rectangle.
    const std::optional<RectI> workArea = WorkArea(d);

    std::vector<MonitorInfo> out;
    {
        ServerGrab grab(d);
        int count = 0;
        auto monitors = GetMonitors(d, count);
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& m = monitors.get()[i];
            // Monitors without size are left out, so indexes count only the kept ones.
            if (m.width <= 0 || m.height <= 0) continue;
            MonitorInfo info;
            info.monitorRect = {m.x, m.y, m.x + m.width, m.y + m.height};
            info.deviceName = AtomName(d, m.name);
            info.primary = m.primary ? 1 : 0;
            // mwidth is the monitor's physical width in millimetres.
            info.scalePercent = desktopScale ? scale : ScalePercentOfPhysicalSize(m.width, m.mwidth);
            out.push_back(info);
        }
    }
    // Without RandR (or with every output off) the root window is still one screen to draw on.
    if (out.empty()) {
        // The root screen stands for one monitor at the origin, named "screen".
        const int screen = DefaultScreen(d);
        MonitorInfo info;
        info.monitorRect = {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
        info.deviceName = "screen";
        info.primary = 1;
        info.scalePercent = desktopScale ? scale : ScalePercentOfPhysicalSize(DisplayWidth(d, screen), DisplayWidthMM(d, screen));
        // A screen of no size still gives no monitor at all.
        if (info.monitorRect.right > 0 && info.monitorRect.bottom > 0) out.push_back(info);
    }

    // The rest of the program expects one primary monitor, as other systems always have: when
    // none is marked, the one at the desktop's origin (else the first) takes the role.
    if (!out.empty() &&
        std::none_of(out.begin(), out.end(), [](const MonitorInfo& m) { return m.primary; })) {
        // The monitor covering the desktop's origin is picked, else the first one.
        auto origin = std::find_if(out.begin(), out.end(), [](const MonitorInfo& m) {
            return m.monitorRect.left <= 0 && m.monitorRect.top <= 0 && m.monitorRect.right > 0 &&
                   m.monitorRect.bottom > 0;
        });
        (origin != out.end() ? *origin : out.front()).primary = 1;
    }
    // Indexes follow the order of the list, starting at 0.
    for (size_t i = 0; i < out.size(); ++i) {
        MonitorInfo& m = out[i];
        m.index = static_cast<int>(i);
        m.flags = m.primary ? MonitorInfo::kPrimaryFlag : 0;
        // A monitor that lies outside the work area keeps its whole rectangle, as in
        // {1920,0,3840,1080} against work area {0,32,1920,1080}; with work area {0,32,3840,1080}
        // it gets {1920,32,3840,1080}.
        std::optional<RectI> work = workArea ? Intersect(m.monitorRect, *workArea) : std::nullopt;
        m.workRect = work.value_or(m.monitorRect);
    }
    return out;
}

std::optional<std::string> XRandrDisplayTopology::LookUpMonitorName(const std::string& deviceName) const {
    DisplayPtr display = OpenDisplay(displayName_);
    if (!display) return std::nullopt;
    Display* d = display.get();
    ServerGrab grab(d);
    int count = 0;
    auto monitors = GetMonitors(d, count);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors.get()[i];
        // Monitors match by the atom name EnumerateMonitors reports as deviceName; "screen"
        // matches no RandR monitor, giving nothing.
        if (m.noutput < 1 || AtomName(d, m.name) != deviceName) continue;
        // Only the first output of a monitor is asked for its EDID.
        return OutputEdidName(d, m.outputs[0]);
    }
    return std::nullopt;
}

} // namespace vantrel
