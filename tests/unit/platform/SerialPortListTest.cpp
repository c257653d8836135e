/*
 * Checks how a port setting string becomes a port name and a device path. Also checks how
 * FindArduinoDuePort picks a board from a list of SerialPortEntry values, by friendly name or by
 * USB ids.
 */
#include "core/platform/SerialPortList.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(SerialPortList, SettingNamesAPort) {
    struct Case {
        const char* setting;
        const char* port;
        const char* device;
    };
    // The port is the trimmed text inside the last pair of parentheses, or the whole setting when
    // there are none; Off, Auto, empty text and empty parentheses give no port. SerialDevicePath
    // puts /dev/ before a bare name and keeps a path under /dev/pts. It returns empty for other
    // paths, for one stepping out with .., and for a relative name containing a slash.
    const Case cases[] = {
        {"Arduino Due (ttyACM0)", "ttyACM0", "/dev/ttyACM0"},
        {"Arduino Due (COM12)", "COM12", "/dev/COM12"},
        {"COM3", "COM3", "/dev/COM3"},
        {"ttyUSB1", "ttyUSB1", "/dev/ttyUSB1"},
        {"  Communications Port ( ttyACM2 ) ", "ttyACM2", "/dev/ttyACM2"},
        {"ICP emulator (/dev/pts/7)", "/dev/pts/7", "/dev/pts/7"},
        {"Board (v2) (ttyACM1)", "ttyACM1", "/dev/ttyACM1"},
        {"Off", "", ""},
        {"Auto", "", ""},
        {"", "", ""},
        {"()", "", ""},
        {"x (/etc/passwd)", "/etc/passwd", ""},
        {"x (/dev/../etc/passwd)", "/dev/../etc/passwd", ""},
        {"x (pts/3)", "pts/3", ""},
    };
    for (const Case& c : cases) {
        std::string port = PortNameFromSetting(c.setting);
        EXPECT_EQ(port, c.port) << c.setting;
        EXPECT_EQ(SerialDevicePath(port), c.device) << c.setting;
    }
}

TEST(SerialPortList, FindsTheFirstArduinoDue) {
    // Builds an entry with the number parsed from the port name and a friendly name from
    // SerialFriendlyName, which falls back to Communications Port when the product is empty.
    auto entry = [](const char* port, const char* product) {
        return SerialPortEntry{SerialPortNumber(port), port, SerialFriendlyName(product, port)};
    };
    struct Case {
        const char* what;
        std::vector<SerialPortEntry> ports;
        const char* found;
    };
    // Per these cases, case and doubled spaces are ignored. A Programming Port product or a name
    // starting with a parenthesis never matches. Native-port ids match whatever the name, and the
    // earliest match in list order is returned.
    const Case cases[] = {
        {"the board", {entry("ttyACM0", "Arduino Due")}, "ttyACM0"},
        {"case and spaces do not matter", {SerialPortEntry{4, "ttyACM4", "arduino due  (ttyACM4)"}}, "ttyACM4"},
        {"programming port is not it", {entry("ttyACM0", "Arduino Due Programming Port")}, ""},
        {"parenthesis first never matches", {SerialPortEntry{0, "ttyACM0", "(ttyACM0)"}}, ""},
        {"first of two boards", {entry("ttyUSB0", "FT232R"), entry("ttyACM3", "Arduino Due"), entry("ttyACM1", "Arduino Due")},
         "ttyACM3"},
        {"no product", {entry("ttyACM0", "")}, ""},
        // A board whose USB product string was changed (or that udev could not read) is still
        // found by its ids; the Programming Port's ids are not the board's serial port.
        {"native port ids, other name", {SerialPortEntry{0, "ttyACM0", "ICP (ttyACM0)", 0x2341, 0x003e}}, "ttyACM0"},
        {"programming port ids", {SerialPortEntry{0, "ttyACM0", "Due (ttyACM0)", 0x2341, 0x003d}}, ""},
        {"the first match wins, by name or by ids",
         {entry("ttyACM0", "Arduino Due"), SerialPortEntry{0, "ttyACM5", "x (ttyACM5)", 0x2341, 0x003e}}, "ttyACM0"},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        auto found = FindArduinoDuePort(c.ports);
        // A missing result compares as an empty port name.
        EXPECT_EQ(found ? found->portName : std::string(), c.found) << c.what;
    }
    EXPECT_EQ(SerialFriendlyName("", "ttyACM0"), "Communications Port (ttyACM0)");
    EXPECT_EQ(SerialPortNumber("ttyACM12"), 12);
}

} // namespace
} // namespace vantrel
