/*
 * Checks the web files the program serves. Each path has its content type and a non-empty body,
 * unknown or ".." paths are not found, each file has a distinct ETag, and any gzip form is at most
 * 90% of the file and inflates back to it. The keypad JSON is compared with the ICP translator's
 * commands, and the panels JSON is compared with CockpitPanels() in table order. Sample device and
 * command numbers for three aircraft, and twenty distinct bezel places per display panel, are also
 * checked.
 */
#include <gtest/gtest.h>

#include "core/net/CockpitPanels.h"
#include "core/net/IcpInputTranslator.h"
#include "core/web/WebData.h"
#include "core/web/WebFiles.h"

#include <zlib.h>

#include <set>

namespace vantrel {
namespace {

// Window bits of 15 + 16 make zlib expect a gzip header. One inflate call with Z_FINISH into a 1
// MiB buffer must reach Z_STREAM_END, so the files compared must inflate to at most that size.
std::string Gunzip(const std::string& gz) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // Trims the buffer to the bytes actually inflated, so the result can be compared with the
    // file.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string("(corrupt)");
}

TEST(WebFiles, ThePageAndItsModulesAreServedWithTheirTypes) {
    const WebFiles& files = WebFiles::Served();
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/js/main.js", "text/javascript; charset=utf-8"},
        {"/js/protocol.js", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/icon.svg", "image/svg+xml"},
        {"/data/f16-keypad.json", "application/json"},
        {"/data/planes.json", "application/json"},
        {"/data/panels.json", "application/json"},
        {"/js/panels.js", "text/javascript; charset=utf-8"},
    };
    for (const Case& c : cases) {
        const WebFile* file = files.Find(c.path);
        ASSERT_NE(file, nullptr) << c.path;
        EXPECT_EQ(file->type, c.type) << c.path;
        EXPECT_FALSE(file->bytes.empty()) << c.path;
    }
    EXPECT_EQ(files.Find("/nothing.js"), nullptr);
    // A path that climbs out with ".." is not found either.
    EXPECT_EQ(files.Find("/../index.html"), nullptr);
}

TEST(WebFiles, EveryFileHasItsOwnContentTagAndAGzipFormOnlyWhereItPays) {
    std::set<std::string> tags;
    for (const WebFile& file : WebFiles::Served().All()) {
        // insert reports false for a tag already in the set, so two files sharing an ETag fail
        // here.
        EXPECT_TRUE(tags.insert(file.etag).second) << file.path;
        if (!file.gzip.empty()) {
            // This is size ≤ 0.9 × original in integers. For example, a 1000-byte file may keep a
            // gzip form of at most 900 bytes.
            EXPECT_LE(file.gzip.size() * 10, file.bytes.size() * 9) << file.path;
            EXPECT_EQ(Gunzip(file.gzip), file.bytes) << file.path;
        }
    }
    // Three bytes cannot shrink under gzip's header and trailer, so no form is kept. 4000 repeated
    // bytes compress far below the 90% bound.
    EXPECT_TRUE(GzipWhenSmaller("\x01\x02\x03").empty());
    EXPECT_FALSE(GzipWhenSmaller(std::string(4000, 'a')).empty());
}

TEST(WebFiles, TheKeypadCarriesTheTranslatorsCommands) {
    const std::string json = F16KeypadJson();
    // "1" is the device's key 6; ENTR key 17; the DCS down switch key 24 sends its state negated.
    for (const auto& [label, button] : {std::pair{"1", 6}, std::pair{"ENTR", 17}, std::pair{"DOWN", 24}}) {
        // The expected entry is built from the translator's own command and negated flag. The JSON
        // must therefore hold exactly these values, in the key order label, button, command,
        // negated.
        const F16IcpCommand command = F16IcpCommandOf(button);
        const std::string entry = std::string("{\"label\":\"") + label + "\",\"button\":" + std::to_string(button) +
                                  ",\"command\":" + std::to_string(command.command) +
                                  ",\"negated\":" + (command.negated ? "true" : "false") + "}";
        EXPECT_NE(json.find(entry), std::string::npos) << entry;
    }
    // The keypad JSON must also name device 17.
    EXPECT_NE(json.find("\"device\":17"), std::string::npos);
}

TEST(WebFiles, ThePanelsServedAreTheProgramsTableControlByControl) {
    const WebFile* served = WebFiles::Served().Find("/data/panels.json");
    ASSERT_NE(served, nullptr);
    // The served bytes must equal CockpitPanelsJson() exactly, so the string searches below test
    // the generator's output too.
    EXPECT_EQ(served->bytes, CockpitPanelsJson());
    // Every control of the program's table, in its order, with its full name, device and commands.
    std::size_t at = 0;
    std::set<std::string> names;
    for (const CockpitPanel& panel : CockpitPanels()) {
        for (const PanelControl& control : panel.controls) {
            // A full name is the panel name, a space, then the control name, and it must be unique
            // across all panels.
            const std::string name = std::string(panel.name) + " " + std::string(control.name);
            EXPECT_TRUE(names.insert(name).second) << "two controls are called " << name;
            const std::string entry = "\"name\":\"" + name + "\",\"place\":\"" + std::string(control.place) +
                                      "\",\"device\":" + std::to_string(control.device) + ",\"press\":[" +
                                      std::to_string(control.press.command) + ",";
            // Searching from the previous match onward makes the served order follow the table's.
            // Because names are unique, two controls can never match the same entry.
            const std::size_t found = served->bytes.find(entry, at);
            ASSERT_NE(found, std::string::npos) << entry;
            at = found;
        }
    }
}

TEST(WebFiles, TheFirstAndLastButtonsOfEachPanelAreTheCockpitsOwn) {
    // Device and command of each aircraft's first and last bezel button and of sample keys.
    struct Fact {
        std::uint16_t plane;
        const char* panel;
        const char* control;
        int device;
        int press;
        double pressValue;
        int release;
    } facts[] = {
        {6, "mfd1", "OSB 1", 24, 3001, 1, 3001},      {6, "mfd2", "OSB 20", 25, 3020, 1, 3020},
        {6, "mfd1", "GAIN down", 24, 3022, -1, 3022}, {6, "mfd2", "BRT up", 25, 3027, 1, 3027},
        {2, "mfd1", "OSB 1", 2, 3001, 1, 3001},       {2, "mfd2", "OSB 20", 3, 3020, 1, 3020},
        {2, "mfd1", "ADJ down", 2, 3022, -1, 3023},   {2, "mfd2", "SYM up", 3, 3033, 1, 3035},
        {1, "mfd1", "PB 1", 35, 3011, 1, 3011},       {1, "mfd2", "PB 20", 36, 3030, 1, 3030},
        {1, "mfd1", "NIGHT", 35, 3001, 0.1, 0},       {2, "keys", "7", 9, 3021, 1, 3021},
        {2, "keys", "LSK 9R", 9, 3008, 1, 3008},      {1, "keys", "ENT", 25, 3029, 1, 3029},
        {1, "keys", "Option 5", 25, 3014, 1, 3014},
    };
    // If several controls match, the last one found is the one checked.
    for (const Fact& fact : facts) {
        const PanelControl* found = nullptr;
        for (const CockpitPanel& panel : CockpitPanels())
            if (panel.plane == fact.plane && panel.id == fact.panel)
                for (const PanelControl& control : panel.controls)
                    if (control.name == fact.control) found = &control;
        ASSERT_NE(found, nullptr) << fact.panel << " " << fact.control;
        EXPECT_EQ(found->device, fact.device) << fact.control;
        EXPECT_EQ(found->press.command, fact.press) << fact.control;
        EXPECT_EQ(found->press.value, fact.pressValue) << fact.control;
        EXPECT_EQ(found->release.command, fact.release) << fact.control;
        // A release command of 0 stands for no release, as in the NIGHT fact, so its value is not
        // checked.
        if (found->release.command != 0) {
            EXPECT_EQ(found->release.value, 0) << fact.control;
        }
    }
    // Each bezel has its twenty buttons, each at a place of its own.
    for (const CockpitPanel& panel : CockpitPanels()) {
        // Panels with display 0 are skipped; only bezel panels are counted.
        if (panel.display == 0) continue;
        std::set<std::string_view> places;
        for (const PanelControl& control : panel.controls)
            if (control.place.size() == 2 && control.place[1] >= '1' && control.place[1] <= '5') places.insert(control.place);
        EXPECT_EQ(places.size(), 20u) << panel.name;
    }
}

} // namespace
} // namespace vantrel
