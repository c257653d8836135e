/*
 * Parses the reference client's arguments into ReferenceClientOptions, and builds the registration
 * text and the usage text. ParseReferenceClientOptions walks the arguments once and returns an
 * error text at the first bad one. It uses Number to check each numeric value against its range,
 * Split for the comma forms and ParseAircraft for aircraft names. After the walk it checks how the
 * options combine and fills in the default device, so DescribeRegistration can rely on an aircraft
 * having either a list or at least one device.
 */
#include "client/ReferenceClientOptions.h"

#include "core/protocol/ProtocolCodes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace vantrel {
namespace {

// Parses the whole text as a decimal number in low..high. An empty text, trailing characters, a
// value out of range or one too large for long long gives nothing. For example Number<int>("30",
// 1, 3600) gives 30, while "30s" and "0" give nothing.
template <class T> std::optional<T> Number(std::string_view text, T low, T high) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < static_cast<long long>(low) ||
        value > static_cast<long long>(high))
        return std::nullopt;
    return static_cast<T>(value);
}

// Splits at every separator and keeps empty pieces. "17,3001,1" gives three parts, "1,,2" gives
// three with an empty middle, and "" gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        // When no separator is left, the rest of the text becomes the last part.
        out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// Lowercases the text and drops '-', '/' and '_', so "A-10C" and "a_10c" both become "a10c" and
// can match the name table.
std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '-' && c != '/' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The device the aircraft's page or text comes from, when the user names none.
std::uint16_t DefaultDevice(std::uint16_t aircraft) {
    return aircraft == PlaneId::A10C ? DeviceNo::A10Cdu : DeviceNo::F16Ded;
}

} // namespace

// A number inside the registrable range is taken first. Only otherwise is the text, after Lower,
// matched against the names, several of which give the same code.
std::optional<std::uint16_t> ParseAircraft(std::string_view text) {
    if (auto code = Number<std::uint16_t>(text, PlaneId::FirstRegistrable, PlaneId::LastRegistrable))
        return code;
    struct Name {
        const char* name;
        std::uint16_t code;
    };
    static constexpr Name kNames[] = {
        {"fa18c", PlaneId::FA18C}, {"f18", PlaneId::FA18C},     {"hornet", PlaneId::FA18C},
        {"a10c", PlaneId::A10C},   {"a10", PlaneId::A10C},      {"av8b", PlaneId::AV8B},
        {"ka50", PlaneId::Ka50},   {"m2000c", PlaneId::M2000C}, {"f16c", PlaneId::F16C},
        {"f16", PlaneId::F16C},    {"viper", PlaneId::F16C},    {"f16bms", PlaneId::F16Bms},
        {"bms", PlaneId::F16Bms}};
    const std::string key = Lower(text);
    for (const Name& n : kNames)
        if (key == n.name) return n.code;
    return std::nullopt;
}

// Chooses the subscription form. Without an aircraft it gives nothing, an explicit list is sent as
// it stands, one device gives "device N", and several devices are joined into a list, so devices
// {3, 6} give "list d3,d6".
std::string DescribeRegistration(const ReferenceClientOptions& o) {
    if (o.aircraft == 0) return {};
    if (!o.list.empty()) return "list " + o.list;
    if (o.devices.size() == 1) return "device " + std::to_string(o.devices[0]);
    std::string list;
    for (std::uint16_t d : o.devices)
        list += (list.empty() ? "d" : ",d") + std::to_string(d);
    return "list " + list;
}

ParsedOptions ParseReferenceClientOptions(const std::vector<std::string>& arguments) {
    ReferenceClientOptions o;
    bool discover = false;
    // Every failure leaves the options empty and carries the message shown to the user.
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the next argument as the value and moves i past it, so the value is never read
        // again as an option. It takes whatever comes next, even text that starts with '-'.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        // Accepts exactly three comma-separated parts; the parts may still be empty, and the
        // caller checks them.
        auto triple = [&](std::string_view text) -> std::optional<std::array<std::string_view, 3>> {
            const auto parts = Split(text, ',');
            if (parts.size() != 3) return std::nullopt;
            return std::array<std::string_view, 3>{parts[0], parts[1], parts[2]};
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--discover") {
            discover = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--query-caution") {
            o.queryCaution = true;
        } else if (a == "--every") {
            o.every = true;
        } else if (a == "--listen" || a == "--timeout" || a == "--aircraft" || a == "-a" || a == "--device" ||
                   a == "-d" || a == "--list" || a == "--click" || a == "--joystick" || a == "--exit-after" ||
                   a == "--save-frames") {
            const auto v = value();
            if (!v) return fail(a + " needs a value");
            if (a == "--listen") {
                o.listenAddress = *v;
            } else if (a == "--timeout") {
                const auto n = Number<int>(*v, 1, 3600);
                if (!n) return fail("--timeout takes seconds from 1 to 3600");
                o.timeoutSeconds = *n;
            } else if (a == "--aircraft" || a == "-a") {
                const auto code = ParseAircraft(*v);
                if (!code)
                    return fail("unknown aircraft '" + *v +
                                "' (1 to 7, or a name such as a10c, f16c, fa18c)");
                o.aircraft = *code;
            } else if (a == "--device" || a == "-d") {
                const auto n = Number<std::uint16_t>(*v, 1, 998);
                if (!n) return fail("--device takes a device number from 1 to 998");
                // Each --device adds one entry, so repeating it turns the single form into a list.
                o.devices.push_back(*n);
            } else if (a == "--list") {
                if (v->empty() || v->size() >= kSubscriptionListLimit)
                    return fail("--list takes 1 to 511 characters");
                o.list = *v;
            } else if (a == "--click") {
                const auto parts = triple(*v);
                // The first two fields must be numbers from 0 to 1<<30. The value field only has
                // to be non-empty, and the whole text is kept as given.
                if (!parts || !Number<long long>((*parts)[0], 0, 1 << 30) ||
                    !Number<long long>((*parts)[1], 0, 1 << 30) || (*parts)[2].empty())
                    return fail("--click takes DEVICE,COMMAND,VALUE, for example 17,3001,1");
                o.clicks.push_back(ClickAction{*v});
            } else if (a == "--joystick") {
                const auto parts = triple(*v);
                std::optional<std::uint32_t> device, code, number;
                if (parts) {
                    device = Number<std::uint32_t>((*parts)[0], 0, 0xFFFFFFFFu);
                    code = Number<std::uint32_t>((*parts)[1], 0, 0xFFFFFFFFu);
                    number = Number<std::uint32_t>((*parts)[2], 0, 0xFFFFFFFFu);
                }
                if (!device || !code || !number)
                    return fail("--joystick takes DEVICE,CODE,VALUE, for example 1,1001,16384");
                o.joystick.push_back(JoystickInput{*device, *code, *number});
            } else if (a == "--save-frames") {
                if (v->empty()) return fail("--save-frames takes a folder");
                o.framesFolder = *v;
            } else if (a == "--exit-after") {
                const auto n = Number<int>(*v, 1, 1 << 30);
                if (!n) return fail("--exit-after takes a positive count of messages");
                o.exitAfter = *n;
            }
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a);
        } else if (o.host.empty()) {
            // The last colon splits host from port, so "host:9100" gives host "host". A leading
            // colon leaves no host and is refused.
            const std::size_t colon = a.rfind(':');
            if (colon == std::string::npos || colon == 0) return fail("expected HOST:PORT, got '" + a + "'");
            const auto port = Number<std::uint16_t>(std::string_view(a).substr(colon + 1), 1, 65535);
            if (!port) return fail("bad port in '" + a + "'");
            o.host = a.substr(0, colon);
            o.port = *port;
        } else {
            // A second bare argument is refused; it does not replace the first address.
            return fail("only one HOST:PORT may be given");
        }
    }
    // Help skips all the checks below, so "--help" alone succeeds with no address.
    if (o.help) return {o, {}};
    // Exactly one way of finding the server is allowed. An address together with --discover, or
    // neither of them, makes both sides of this comparison equal and fails.
    if (o.host.empty() == !discover) return fail("give either HOST:PORT or --discover");
    if (o.aircraft == 0 && (!o.devices.empty() || !o.list.empty()))
        return fail("--device and --list need --aircraft");
    // The server forwards input only for the aircraft a client registered, so without one these
    // would be dropped without a word.
    if (o.aircraft == 0 && (!o.clicks.empty() || !o.joystick.empty() || o.queryCaution))
        return fail("--click, --joystick and --query-caution need --aircraft");
    if (!o.list.empty() && !o.devices.empty()) return fail("use either --device or --list");
    // Registering with neither devices nor a list subscribes the aircraft's default device. This
    // keeps DescribeRegistration from ever seeing an empty device list for a registered aircraft.
    if (o.aircraft != 0 && o.devices.empty() && o.list.empty())
        o.devices.push_back(DefaultDevice(o.aircraft));
    return {o, {}};
}

std::string ReferenceClientUsage() {
    return R"(vantrel-client - a companion client for the Vantrel cockpit bridge

Usage:
  vantrel-client [options] HOST:PORT
  vantrel-client [options] --discover

Finds the server (or connects where told), registers for an aircraft's devices and
prints what the server sends as it arrives: link status, CDU and DED pages, UFC text,
value sets and frames. Exit status: 0 on the server's shutdown notice (or after
--exit-after), 1 when the connection ends, 2 for a bad command line, 3 when no server
was found, 4 when the server sent bytes that are not the protocol.

Finding the server:
  HOST:PORT              connect to this address (IPv4 or name) and TCP port
  --discover             wait for the server's discovery message on the first free
                         UDP port of 9100 to 9105, then connect to the port it names
  --listen ADDRESS       address to wait on for discovery (default 0.0.0.0;
                         127.0.0.1 for a server started with --demo)
  --timeout SECONDS      how long to wait for discovery or the connection (default 10)

Registering:
  -a, --aircraft PLANE   1 F/A-18C (fa18c), 2 A-10C (a10c), 3 AV-8B (av8b), 4 Ka-50 (ka50),
                         5 M-2000C (m2000c), 6 F-16C (f16c), 7 F-16 of Falcon BMS (bms)
  -d, --device N         a device to subscribe; once: the single form, repeated: a list
                         (default: 3 for the A-10C CDU, 6 otherwise: DED or UFC)
  --list TEXT            the list form as it stands, e.g. d3,m1 (d = display, m = MFCD frames)
                         (without --aircraft: registers for no aircraft, hears the link status)

Sending (after registering, for the registered aircraft):
  --click D,C,V          press a cockpit control: device id, command id, value
                         (e.g. 17,3001,1); may be repeated
  --joystick D,C,V       virtual joystick 1-16, control code (1-128 buttons, 1001-1008
                         axes, 2001-2004 hats, 2011-2014 continuous hats), value
  --query-caution        ask for the A-10C master caution again

Output:
  --json                 one JSON object per line instead of text
  --save-frames FOLDER   keep the latest frame of each display as FOLDER/mfcd1.jpg and
                         mfcd2.jpg (subscribe them with --list, e.g. d3,m1,m2)
  --exit-after N         end after N messages (exit 0)
  --every                print every message; without it a page, value set or link status
                         is printed when it differs from the last one of its display, and
                         frames once per display (--save-frames keeps them all)
  -h, --help             this text

Pages: CDU symbols show as < and > (branch left, right), * (rotary), # (data entry);
a line of ^ under a DED row marks its inverse cells.

Example:
  vantrel-client --discover --listen 127.0.0.1 --aircraft f16c
)";
}

} // namespace vantrel
