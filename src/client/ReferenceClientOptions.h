#pragma once
// Command line of vantrel-client, the reference companion client.
#include "core/protocol/ClientPayloads.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct ClickAction {
    std::string text; // "device id,command id,value" as the script takes it
};

struct ReferenceClientOptions {
    std::string host; // empty: discover the server
    std::uint16_t port = 0;
    std::string listenAddress = "0.0.0.0"; // where to wait for the discovery message
    int timeoutSeconds = 10;
    std::uint16_t aircraft = 0;         // 0: do not register
    std::vector<std::uint16_t> devices; // one: the single form; several: a list
    std::string list;                   // an explicit list ("d3,m1"), sent as it stands
    std::vector<ClickAction> clicks;
    std::vector<JoystickInput> joystick;
    bool queryCaution = false;
    bool json = false;
    int exitAfter = 0;        // 0: run until the shutdown notice or the end of the connection
    std::string framesFolder; // where the latest frame of each display is kept; empty: not kept
    bool every = false;       // print repeats too (by default a message is printed when it changes)
    bool help = false;
};

struct ParsedOptions {
    std::optional<ReferenceClientOptions> options;
    std::string error; // set when options is empty
};

ParsedOptions ParseReferenceClientOptions(const std::vector<std::string>& arguments);

// Aircraft code for "2", "a10c", "A-10C", ...; nothing for anything that names no aircraft 1..7.
std::optional<std::uint16_t> ParseAircraft(std::string_view text);

// The subscription the client sends: "" when none is to be sent.
std::string DescribeRegistration(const ReferenceClientOptions& options);

std::string ReferenceClientUsage();

} // namespace vantrel
