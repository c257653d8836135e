#pragma once
// The cockpit panels a companion page can show beside the simulator's pictures and pages: the
// bezel buttons around each display and the keypads under the text displays. Each control
// names the simulator's cockpit device and the command it performs on press and on release,
// exactly as the export script hands them to the cockpit (device:performClickableAction).
// The web client is served this table; it keeps no copy.
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// One value sent with a clickable action; command 0 means nothing is sent.
struct PanelAction {
    int command = 0;
    double value = 0;
};

struct PanelControl {
    std::string_view label; // what the button shows
    std::string_view name;  // its name in the cockpit's words ("OSB 6"), after the panel's name
    // Where it sits: on a bezel "top", "right", "bottom", "left" (each side in the order of the
    // table) or a corner "tl", "tr", "bl", "br"; on a keypad "keys" (the grid, in order) or
    // "l<row>"/"r<row>" beside row <row> (1-based) of the text display.
    std::string_view place;
    int device = 0;
    PanelAction press;
    PanelAction release; // command 0: the control only acts on press (a knob position)
};

struct CockpitPanel {
    std::string_view id;   // the page's name of the panel ("mfd1", "keys")
    std::uint16_t plane;   // aircraft code
    std::string_view name; // the panel's name in the cockpit's words ("Left MFD")
    // 1 or 2: the bezel around that display's picture; 0: the keypad of the text display.
    int display;
    int columns; // a keypad's grid columns
    std::span<const PanelControl> controls;
};

// Every panel, in a fixed order.
std::span<const CockpitPanel> CockpitPanels();

} // namespace vantrel
