/*
 * Tests IcpInputTranslator, which turns ICP button and wheel events into a script command text for
 * the DCS F-16C, into keystrokes through a KeyInjector for Falcon BMS, and into nothing for the
 * other planes tried. RecordingKeys stands in for the injector and renders each call as a short
 * token, so a whole key sequence reads as one string. Falcon BMS wheels remember a position per
 * wheel, so each result depends on the calls before it.
 */
#include "core/net/IcpInputTranslator.h"

#include "core/protocol/ProtocolCodes.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Records what would be typed, in order, as "+vk", "-vk" and "tap vk[e][/scan]".
class RecordingKeys : public KeyInjector {
public:
    void KeyDown(int k) override { log.push_back("+" + Name(k)); }
    void KeyUp(int k) override { log.push_back("-" + Name(k)); }
    void TapKey(int k, bool extended, int scan) override {
        log.push_back("tap " + Name(k) + (extended ? "e" : "") + (scan ? "/" + std::to_string(scan) : ""));
    }
    std::string Take() {
        std::string out;
        // Joins the tokens with spaces and clears the log, so each check sees only the keys from
        // its own call.
        for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
        log.clear();
        return out;
    }
    std::vector<std::string> log;

private:
    static std::string Name(int k) {
        // F keys are taken as 24 consecutive codes from kF1, and numpad digits as 10 from
        // kNumpad0.
        if (k >= vk::kF1 && k < vk::kF1 + 24) return "F" + std::to_string(k - vk::kF1 + 1);
        if (k >= vk::kNumpad0 && k <= vk::kNumpad0 + 9) return "KP" + std::to_string(k - vk::kNumpad0);
        switch (k) {
        case vk::kShift: return "Shift";
        case vk::kControl: return "Ctrl";
        case vk::kAlt: return "Alt";
        case vk::kReturn: return "Enter";
        case vk::kDivide: return "KP/";
        case vk::kAdd: return "KP+";
        case vk::kSubtract: return "KP-";
        case vk::kDecimal: return "KP.";
        case vk::kPageUp: return "PgUp";
        case vk::kInsert: return "Ins";
        case vk::kUp: return "Up";
        case vk::kDown: return "Down";
        case vk::kLeft: return "Left";
        case vk::kRight: return "Right";
        default: return std::to_string(k);
        }
    }
};

// The prefix every F-16C command starts with; only the command number and value after it vary.
const std::string kPrefix = "dcsworld,2,0,2,6,6,6,9,17,";

TEST(IcpInputTranslator, DcsF16cCommands) {
    RecordingKeys keys;
    IcpInputTranslator t(&keys);
    struct Case {
        bool wheel;
        int index, value;
        const char* command;
    };
    // Button indexes map to command numbers, and some presses send -1 (index 20 gives "3031,-1").
    // Unmapped indexes 31 and 99 pass through unchanged. A wheel position becomes a one-decimal
    // value: 6 gives 0.5.
    const Case cases[] = {
        {false, 0, 1, "3012,1"},   {false, 5, 0, "3019,0"},   {false, 6, 1, "3003,1"},
        {false, 14, 1, "3011,1"},  {false, 15, 1, "3002,1"},  {false, 17, 1, "3016,1"},
        {false, 20, 1, "3031,-1"}, {false, 20, 0, "3031,0"},  {false, 22, 1, "3026,-1"},
        {false, 25, 1, "3032,-1"}, {false, 29, 1, "3027,1"},  {false, 30, 1, "3027,-1"},
        {false, 31, 1, "31,1"},    {false, 99, 0, "99,0"},
        {true, 1, 6, "3020,0.5"},  {true, 0, 12, "3022,0.0"}, {true, 2, 3, "3023,0.8"},
        {true, 3, 0, "3021,0.0"},  {true, 7, 4, "7,1.0"},
    };
    // The value's decimal point must not follow the user's locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    // If the comma locale is missing, the cases still run in the current locale, and the failure
    // message says which.
    bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases) {
        std::string text = c.wheel ? t.TranslateWheel(PlaneId::F16C, c.index, c.value)
                                   : t.TranslateButton(PlaneId::F16C, c.index, c.value);
        EXPECT_EQ(text, kPrefix + c.command) << (c.wheel ? "wheel " : "button ") << c.index << " " << c.value
                                             << (commaLocale ? " (comma locale)" : "");
    }
    // Restores the saved locale so later tests see the same numeric formatting.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(keys.log.empty());
}

TEST(IcpInputTranslator, OtherPlanesGetNothing) {
    RecordingKeys keys;
    IcpInputTranslator t(&keys);
    for (std::int64_t plane : {0, 1, 2, 3, 4, 5, 8}) {
        // Planes 0 to 5 and 8 get an empty text and type no keys.
        for (int state : {0, 1}) EXPECT_EQ(t.TranslateButton(plane, 3, state), "");
        EXPECT_EQ(t.TranslateWheel(plane, 0, 6), "");
    }
    EXPECT_TRUE(keys.log.empty());
}

TEST(IcpInputTranslator, FalconBmsKeys) {
    RecordingKeys keys;
    IcpInputTranslator t(&keys);
    struct Case {
        int button, state;
        const char* typed;
    };
    // For Falcon BMS the text is always empty, and the keys carry the effect. Most buttons type on
    // release only, 27 types on both press and release, 28 on press only, and 29, 30 and 45 type
    // nothing.
    const Case cases[] = {
        {3, 1, ""},
        {3, 0, "tap F4"},
        {0, 0, "tap F1"},
        {6, 0, "tap KP1"},
        {14, 0, "tap KP9"},
        {15, 0, "tap KP0"},
        {16, 0, "tap KP."},
        {17, 0, "tap Entere"},
        {18, 0, "+Shift tap KP/e -Shift"},
        {19, 0, "tap KP+/78"},
        {20, 0, "tap KP-/74"},
        {21, 0, "+Shift tap PgUpe -Shift"},
        {22, 0, "+Shift tap Inse -Shift"},
        {23, 0, "tap Upe"},
        {24, 0, "tap Downe"},
        {25, 0, "tap Lefte"},
        {26, 0, "tap Righte"},
        {27, 1, "tap KP/e"},
        {27, 0, "tap KP/e"},
        {28, 1, "+Shift tap Enter -Shift"},
        {28, 0, ""},
        {29, 0, ""},
        {30, 0, ""},
        {45, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.TranslateButton(PlaneId::F16Bms, c.button, c.state), "");
        EXPECT_EQ(keys.Take(), c.typed) << "button " << c.button << " state " << c.state;
    }
}

TEST(IcpInputTranslator, FalconBmsWheelsRememberTheirPositions) {
    RecordingKeys keys;
    IcpInputTranslator t(&keys);
    struct Step {
        int wheel, position;
        const char* typed;
    };
    // One key per change, whatever its size: 0 to 5 is a single tap. Wheel 0 types Shift+Ctrl and
    // wheel 2 Shift+Alt, with KP- when the position rises and KP+ when it falls. Wheels 1 and 3
    // type nothing here, and wheels 4 and -1 are ignored.
    const Step steps[] = {
        {0, 0, ""}, // the remembered start is 0
        {0, 5, "+Shift +Ctrl tap KP-/74 -Shift -Ctrl"},
        {0, 6, "+Shift +Ctrl tap KP-/74 -Shift -Ctrl"},
        {0, 6, ""},
        {0, 2, "+Shift +Ctrl tap KP+/78 -Shift -Ctrl"},
        {2, 1, "+Shift +Alt tap KP-/74 -Shift -Alt"},
        {2, 0, "+Shift +Alt tap KP+/78 -Shift -Alt"},
        {1, 9, ""},
        {3, 4, ""},
        {4, 8, ""}, // no remembered position above wheel 3: ignored
        {-1, 8, ""},
        {0, 2, ""}, // other wheels did not disturb wheel 0
    };
    for (const Step& s : steps) {
        EXPECT_EQ(t.TranslateWheel(PlaneId::F16Bms, s.wheel, s.position), "");
        EXPECT_EQ(keys.Take(), s.typed) << "wheel " << s.wheel << " to " << s.position;
    }
}

} // namespace
} // namespace vantrel
