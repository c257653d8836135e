#include "core/net/CockpitPanels.h"

#include <array>

namespace vantrel {
namespace {

// Push buttons act with 1 on press and 0 on release. A rocker's up side presses with 1, its down
// side with -1, and each lets go with 0, on the command the cockpit expects for letting go.
constexpr PanelControl Push(std::string_view label, std::string_view name, std::string_view place, int device,
                            int command) {
    return {label, name, place, device, {command, 1}, {command, 0}};
}
constexpr PanelControl RockerUp(std::string_view label, std::string_view name, std::string_view place, int device,
                                int command, int stop) {
    return {label, name, place, device, {command, 1}, {stop, 0}};
}
constexpr PanelControl RockerDown(std::string_view label, std::string_view name, std::string_view place, int device,
                                  int command, int stop) {
    return {label, name, place, device, {command, -1}, {stop, 0}};
}
// A knob position chosen by a button: the knob stays where it was put.
constexpr PanelControl Position(std::string_view label, std::string_view name, std::string_view place, int device,
                                int command, double value) {
    return {label, name, place, device, {command, value}, {}};
}

constexpr std::array<std::string_view, 20> kNumbers{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                                    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
constexpr std::array<std::string_view, 20> kOsbNames{
    "OSB 1",  "OSB 2",  "OSB 3",  "OSB 4",  "OSB 5",  "OSB 6",  "OSB 7",  "OSB 8",  "OSB 9",  "OSB 10",
    "OSB 11", "OSB 12", "OSB 13", "OSB 14", "OSB 15", "OSB 16", "OSB 17", "OSB 18", "OSB 19", "OSB 20"};
constexpr std::array<std::string_view, 20> kPbNames{
    "PB 1",  "PB 2",  "PB 3",  "PB 4",  "PB 5",  "PB 6",  "PB 7",  "PB 8",  "PB 9",  "PB 10",
    "PB 11", "PB 12", "PB 13", "PB 14", "PB 15", "PB 16", "PB 17", "PB 18", "PB 19", "PB 20"};

// Where button n sits on the bezel. The F-16C MFD and the A-10C MFCD count clockwise from the left
// end of the top row (1-5 top, 6-10 right side, 11-15 bottom from the right, 16-20 left side from
// the bottom). The F/A-18C DDI counts 1-5 down the left side, 6-10 along the top, 11-15 down the
// right side and 16-20 along the bottom from the right.
constexpr std::array<std::string_view, 20> kClockwisePlaces{"t1", "t2", "t3", "t4", "t5", "r1", "r2",
                                                            "r3", "r4", "r5", "b5", "b4", "b3", "b2",
                                                            "b1", "l5", "l4", "l3", "l2", "l1"};
constexpr std::array<std::string_view, 20> kDdiPlaces{"l1", "l2", "l3", "l4", "l5", "t1", "t2", "t3", "t4", "t5",
                                                      "r1", "r2", "r3", "r4", "r5", "b5", "b4", "b3", "b2", "b1"};

// Buttons 1-20 on commands first .. first + 19, then the extra controls.
template <std::size_t Extra>
constexpr std::array<PanelControl, 20 + Extra> Bezel(int device, int first,
                                                     const std::array<std::string_view, 20>& names,
                                                     const std::array<std::string_view, 20>& places,
                                                     const std::array<PanelControl, Extra>& extra) {
    std::array<PanelControl, 20 + Extra> out{};
    for (std::size_t i = 0; i < 20; ++i)
        out[i] = Push(kNumbers[i], names[i], places[i], device, first + static_cast<int>(i));
    for (std::size_t i = 0; i < Extra; ++i)
        out[20 + i] = extra[i];
    return out;
}

// F-16C: MFD_LEFT 24 and MFD_RIGHT 25; OSB 1-20 are 3001-3020, the rockers GAIN 3021/3022,
// SYM 3023/3024, CON 3025/3026, BRT 3027/3028 (up/down).
constexpr std::array<PanelControl, 8> F16Rockers(int d) {
    return {RockerUp("GAIN ▲", "GAIN up", "tl", d, 3021, 3021), RockerDown("GAIN ▼", "GAIN down", "tl", d, 3022, 3022),
            RockerUp("SYM ▲", "SYM up", "tr", d, 3023, 3023),    RockerDown("SYM ▼", "SYM down", "tr", d, 3024, 3024),
            RockerUp("BRT ▲", "BRT up", "bl", d, 3027, 3027),    RockerDown("BRT ▼", "BRT down", "bl", d, 3028, 3028),
            RockerUp("CON ▲", "CON up", "br", d, 3025, 3025),    RockerDown("CON ▼", "CON down", "br", d, 3026, 3026)};
}
constexpr auto kF16LeftMfd = Bezel(24, 3001, kOsbNames, kClockwisePlaces, F16Rockers(24));
constexpr auto kF16RightMfd = Bezel(25, 3001, kOsbNames, kClockwisePlaces, F16Rockers(25));

// A-10C: MFCD_LEFT 2 and MFCD_RIGHT 3; OSB 1-20 are 3001-3020; each rocker has an up and a down
// command and one command that lets go: ADJ 3021/3022/3023, DSP 3024/3025/3026, BRT
// 3027/3028/3029, CON 3030/3031/3032, SYM 3033/3034/3035.
constexpr std::array<PanelControl, 10> A10Rockers(int d) {
    return {RockerUp("ADJ ▲", "ADJ up", "tl", d, 3021, 3023), RockerDown("ADJ ▼", "ADJ down", "tl", d, 3022, 3023),
            RockerUp("DSP ▲", "DSP up", "tr", d, 3024, 3026), RockerDown("DSP ▼", "DSP down", "tr", d, 3025, 3026),
            RockerUp("SYM ▲", "SYM up", "bl", d, 3033, 3035), RockerDown("SYM ▼", "SYM down", "bl", d, 3034, 3035),
            RockerUp("BRT ▲", "BRT up", "br", d, 3027, 3029), RockerDown("BRT ▼", "BRT down", "br", d, 3028, 3029),
            RockerUp("CON ▲", "CON up", "br", d, 3030, 3032), RockerDown("CON ▼", "CON down", "br", d, 3031, 3032)};
}
constexpr auto kA10LeftMfcd = Bezel(2, 3001, kOsbNames, kClockwisePlaces, A10Rockers(2));
constexpr auto kA10RightMfcd = Bezel(3, 3001, kOsbNames, kClockwisePlaces, A10Rockers(3));

// F/A-18C: left DDI 35, right DDI 36; PB 1-20 are 3011-3030; the OFF/NIGHT/DAY knob is command
// 3001 at 0, 0.1 and 0.2.
constexpr std::array<PanelControl, 3> DdiKnob(int d) {
    return {Position("OFF", "OFF", "tl", d, 3001, 0.0), Position("NGT", "NIGHT", "tl", d, 3001, 0.1),
            Position("DAY", "DAY", "tl", d, 3001, 0.2)};
}
constexpr auto kFa18LeftDdi = Bezel(35, 3011, kPbNames, kDdiPlaces, DdiKnob(35));
constexpr auto kFa18RightDdi = Bezel(36, 3011, kPbNames, kDdiPlaces, DdiKnob(36));

// A-10C CDU, device 9: line select keys beside rows 3, 5, 7 and 9, the page keys, the keyboard
// and the PG, +/- and BRT rockers.
constexpr int kCdu = 9;
constexpr PanelControl kA10Cdu[] = {
    Push("", "LSK 3L", "l3", kCdu, 3001), Push("", "LSK 5L", "l5", kCdu, 3002),
    Push("", "LSK 7L", "l7", kCdu, 3003), Push("", "LSK 9L", "l9", kCdu, 3004),
    Push("", "LSK 3R", "r3", kCdu, 3005), Push("", "LSK 5R", "r5", kCdu, 3006),
    Push("", "LSK 7R", "r7", kCdu, 3007), Push("", "LSK 9R", "r9", kCdu, 3008),
    Push("SYS", "SYS", "keys", kCdu, 3009), Push("NAV", "NAV", "keys", kCdu, 3010),
    Push("WP", "WP", "keys", kCdu, 3011), Push("OSET", "OSET", "keys", kCdu, 3012),
    Push("FPM", "FPM", "keys", kCdu, 3013), Push("PREV", "PREV", "keys", kCdu, 3014),
    RockerUp("BRT", "BRT", "keys", kCdu, 3060, 3060), RockerDown("DIM", "DIM", "keys", kCdu, 3061, 3061),
    Push("1", "1", "keys", kCdu, 3015), Push("2", "2", "keys", kCdu, 3016), Push("3", "3", "keys", kCdu, 3017),
    Push("A", "A", "keys", kCdu, 3027), Push("B", "B", "keys", kCdu, 3028), Push("C", "C", "keys", kCdu, 3029),
    Push("D", "D", "keys", kCdu, 3030), Push("E", "E", "keys", kCdu, 3031),
    Push("4", "4", "keys", kCdu, 3018), Push("5", "5", "keys", kCdu, 3019), Push("6", "6", "keys", kCdu, 3020),
    Push("F", "F", "keys", kCdu, 3032), Push("G", "G", "keys", kCdu, 3033), Push("H", "H", "keys", kCdu, 3034),
    Push("I", "I", "keys", kCdu, 3035), Push("J", "J", "keys", kCdu, 3036),
    Push("7", "7", "keys", kCdu, 3021), Push("8", "8", "keys", kCdu, 3022), Push("9", "9", "keys", kCdu, 3023),
    Push("K", "K", "keys", kCdu, 3037), Push("L", "L", "keys", kCdu, 3038), Push("M", "M", "keys", kCdu, 3039),
    Push("N", "N", "keys", kCdu, 3040), Push("O", "O", "keys", kCdu, 3041),
    Push(".", "Point", "keys", kCdu, 3025), Push("0", "0", "keys", kCdu, 3024), Push("/", "Slash", "keys", kCdu, 3026),
    Push("P", "P", "keys", kCdu, 3042), Push("Q", "Q", "keys", kCdu, 3043), Push("R", "R", "keys", kCdu, 3044),
    Push("S", "S", "keys", kCdu, 3045), Push("T", "T", "keys", kCdu, 3046),
    Push("MK", "MK", "keys", kCdu, 3055), Push("BCK", "BCK", "keys", kCdu, 3056), Push("SPC", "SPC", "keys", kCdu, 3057),
    Push("U", "U", "keys", kCdu, 3047), Push("V", "V", "keys", kCdu, 3048), Push("W", "W", "keys", kCdu, 3049),
    Push("X", "X", "keys", kCdu, 3050), Push("Y", "Y", "keys", kCdu, 3051),
    Push("CLR", "CLR", "keys", kCdu, 3058), Push("FA", "FA", "keys", kCdu, 3059), Push("Z", "Z", "keys", kCdu, 3052),
    RockerUp("PG ▲", "PG up", "keys", kCdu, 3062, 3062), RockerDown("PG ▼", "PG down", "keys", kCdu, 3063, 3063),
    RockerUp("+", "Plus", "keys", kCdu, 3066, 3066), RockerDown("−", "Minus", "keys", kCdu, 3067, 3067),
};

// F/A-18C UFC, device 25: the option select buttons beside option windows 1-5, the function
// selectors and the keyboard.
constexpr int kUfc = 25;
constexpr PanelControl kFa18Ufc[] = {
    Push("", "Option 1", "o1", kUfc, 3010), Push("", "Option 2", "o2", kUfc, 3011),
    Push("", "Option 3", "o3", kUfc, 3012), Push("", "Option 4", "o4", kUfc, 3013),
    Push("", "Option 5", "o5", kUfc, 3014),
    Push("A/P", "A/P", "fn", kUfc, 3001), Push("IFF", "IFF", "fn", kUfc, 3002), Push("TCN", "TCN", "fn", kUfc, 3003),
    Push("ILS", "ILS", "fn", kUfc, 3004), Push("D/L", "D/L", "fn", kUfc, 3005), Push("BCN", "BCN", "fn", kUfc, 3006),
    Push("ON/OFF", "ON/OFF", "fn", kUfc, 3007), Push("I/P", "I/P", "fn", kUfc, 3015),
    Push("EMCON", "EMCON", "fn", kUfc, 3017),
    Push("1", "1", "keys", kUfc, 3019), Push("2", "2", "keys", kUfc, 3020), Push("3", "3", "keys", kUfc, 3021),
    Push("4", "4", "keys", kUfc, 3022), Push("5", "5", "keys", kUfc, 3023), Push("6", "6", "keys", kUfc, 3024),
    Push("7", "7", "keys", kUfc, 3025), Push("8", "8", "keys", kUfc, 3026), Push("9", "9", "keys", kUfc, 3027),
    Push("CLR", "CLR", "keys", kUfc, 3028), Push("0", "0", "keys", kUfc, 3018), Push("ENT", "ENT", "keys", kUfc, 3029),
};

constexpr CockpitPanel kPanels[] = {
    {"mfd1", 6, "Left MFD", 1, 0, kF16LeftMfd},
    {"mfd2", 6, "Right MFD", 2, 0, kF16RightMfd},
    {"mfd1", 2, "Left MFCD", 1, 0, kA10LeftMfcd},
    {"mfd2", 2, "Right MFCD", 2, 0, kA10RightMfcd},
    {"keys", 2, "CDU", 0, 8, kA10Cdu},
    {"mfd1", 1, "Left DDI", 1, 0, kFa18LeftDdi},
    {"mfd2", 1, "Right DDI", 2, 0, kFa18RightDdi},
    {"keys", 1, "UFC", 0, 3, kFa18Ufc},
};

} // namespace

std::span<const CockpitPanel> CockpitPanels() {
    return kPanels;
}

} // namespace vantrel
