/*
 * Builds the web client's JSON data files as text from the program's tables: the string table in
 * two languages, the F-16 ICP keypad with commands from the ICP translator, the cockpit panels,
 * and the aircraft names. ProgramWebData pairs each text with the path it is served at.
 */
#include "core/web/WebData.h"

#include "core/contract/StringTable.h"
#include "core/net/CockpitPanels.h"
#include "core/net/IcpInputTranslator.h"
#include "core/protocol/PlaneNames.h"

#include <charconv>
#include <string_view>

namespace vantrel {
namespace {

struct KeypadKey {
    std::string_view label;
    int button; // the ICP device's key index
};

// The keys the page shows, by the device's key numbering; their commands come from the
// translator's table.
constexpr KeypadKey kF16Keys[] = {
    {"COM1", 0}, {"COM2", 1}, {"IFF", 2},  {"LIST", 3}, {"A-A", 4},  {"A-G", 5},  {"1", 6},
    {"2", 7},    {"3", 8},    {"4", 9},    {"5", 10},   {"6", 11},   {"7", 12},   {"8", 13},
    {"9", 14},   {"0", 15},   {"RCL", 16}, {"ENTR", 17}, {"WX", 18}, {"INC", 19}, {"DEC", 20},
    {"UP", 23},  {"DOWN", 24}, {"RTN", 25}, {"SEQ", 26},
};

// The page's texts by the names the page uses.
constexpr std::pair<std::string_view, StringId> kPageTexts[] = {
    {"linkCockpit", StringId::SimulatorInCockpit}, {"linkCockpitFalcon", StringId::WebFalconInCockpit},
    {"linkPaused", StringId::SimulatorPaused},
    {"linkLost", StringId::SimulatorNotRunning},   {"connecting", StringId::WebConnecting},
    {"connected", StringId::WebConnected},         {"masterCaution", StringId::WebMasterCaution},
    {"buttonBox", StringId::WebButtonBox},
    {"showAll", StringId::WebShowAll},
    {"showMfd1", StringId::WebShowMfd1},
    {"showMfd2", StringId::WebShowMfd2},
    {"showText", StringId::WebShowText},
    {"showBox", StringId::WebShowBox},
    {"show", StringId::WebShow},
    {"keepAwake", StringId::WebKeepAwake},
};

// Escapes only the quote and the backslash and leaves out every other byte below 0x20, so the text
// a"b followed by a newline becomes "a\"b". Bytes from 0x80 up pass through unchanged, so UTF-8
// text such as Korean stays as it is.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// A number as JSON: the shortest text that reads back as the same value, never in the locale's
// form.
std::string JsonNumber(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string JsonAction(const PanelAction& action) {
    // A command of 0 is written as null. Any other is written as a two-element array, command then
    // value, for example [12,1].
    if (action.command == 0) return "null";
    return "[" + std::to_string(action.command) + "," + JsonNumber(action.value) + "]";
}

} // namespace

std::span<const PageRole> PageRoles() {
    // Static and constexpr, so the returned span stays valid for the whole program.
    static constexpr PageRole kRoles[] = {
        {"all", StringId::WebShowAll},   {"mfd1", StringId::WebShowMfd1}, {"mfd2", StringId::WebShowMfd2},
        {"ufc", StringId::WebShowText}, {"box", StringId::WebShowBox},
    };
    return kRoles;
}

std::string PageTextsJson() {
    std::string json = "{";
    // The result has the form {"en":{name:text,...},"ko":{...}}, with both languages listing the
    // same names in kPageTexts' order.
    for (const auto& [tag, language] : {std::pair{"en", Language::English}, std::pair{"ko", Language::Korean}}) {
        // Before the first language only the opening brace is in json, so a longer string means a
        // comma is due.
        if (json.size() > 1) json += ",";
        json += std::string("\"") + tag + "\":{";
        bool first = true;
        for (const auto& [name, id] : kPageTexts) {
            if (!first) json += ",";
            first = false;
            json += JsonString(name) + ":" + JsonString(LoadString(id, language));
        }
        json += "}";
    }
    return json + "}";
}

std::string F16KeypadJson() {
    // Produces {"device":N,"keys":[{"label":...,"button":...,"command":...,"negated":...},...]},
    // with the keys in the table's order.
    std::string json = "{\"device\":" + std::to_string(kF16UfcDevice) + ",\"keys\":[";
    bool first = true;
    for (const KeypadKey& key : kF16Keys) {
        // The command is looked up by key index, so the page follows any change to the
        // translator's table.
        const F16IcpCommand command = F16IcpCommandOf(key.button);
        if (!first) json += ",";
        first = false;
        // Labels are written without escaping; every label in kF16Keys is plain text with no quote
        // or backslash.
        json += "{\"label\":\"" + std::string(key.label) + "\",\"button\":" + std::to_string(key.button) +
                ",\"command\":" + std::to_string(command.command) +
                ",\"negated\":" + (command.negated ? "true" : "false") + "}";
    }
    return json + "]}";
}

std::string PlaneNamesJson() {
    std::string json = "{";
    // Codes are walked from 1 for as long as IsKnownAircraft holds. The first unknown code ends
    // the list, so a known code after a gap would not appear.
    for (std::uint32_t code = 1; IsKnownAircraft(code); ++code) {
        if (json.size() > 1) json += ",";
        // JSON object keys must be strings, so each code is written quoted: "6", not 6.
        json += "\"" + std::to_string(code) + "\":" + JsonString(PlaneDisplayName(code));
    }
    return json + "}";
}

std::string CockpitPanelsJson() {
    std::string json = "{\"panels\":[";
    bool firstPanel = true;
    for (const CockpitPanel& panel : CockpitPanels()) {
        if (!firstPanel) json += ",";
        firstPanel = false;
        json += "{\"id\":" + JsonString(panel.id) + ",\"plane\":" + std::to_string(panel.plane) +
                ",\"name\":" + JsonString(panel.name) + ",\"display\":" + std::to_string(panel.display) +
                ",\"columns\":" + std::to_string(panel.columns) + ",\"controls\":[";
        bool first = true;
        for (const PanelControl& control : panel.controls) {
            if (!first) json += ",";
            first = false;
            // The name joins the panel's name and the control's name with one space.
            json += "{\"label\":" + JsonString(control.label) + ",\"name\":" +
                    JsonString(std::string(panel.name) + " " + std::string(control.name)) +
                    ",\"place\":" + JsonString(control.place) + ",\"device\":" + std::to_string(control.device) +
                    ",\"press\":" + JsonAction(control.press) + ",\"release\":" + JsonAction(control.release) + "}";
        }
        json += "]}";
    }
    return json + "]}";
}

// Each call builds all four texts anew.
std::vector<std::pair<std::string, std::string>> ProgramWebData() {
    return {{"/data/f16-keypad.json", F16KeypadJson()},
            {"/data/panels.json", CockpitPanelsJson()},
            {"/data/texts.json", PageTextsJson()},
            {"/data/planes.json", PlaneNamesJson()}};
}

} // namespace vantrel
