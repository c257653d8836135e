// Every include in src/core points down: the layer table in docs/design.md is the one place the
// order is written, and this test holds the code to it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Layers = std::map<std::string, int>;

// A file that cannot be opened yields empty text, which leaves the layer table empty.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The rows "| 3 | platform | ... |" of the table under the heading "## Layers of the core".
Layers ReadLayerTable(const std::string& design) {
    Layers layers;
    const std::size_t section = design.find("## Layers of the core");
    if (section == std::string::npos) return layers;
    // The section ends at the next level-two heading or at the end of the text; searching from
    // section + 1 skips the section's own heading.
    const std::size_t end = design.find("\n## ", section + 1);
    std::istringstream lines(design.substr(section, end == std::string::npos ? std::string::npos : end - section));
    // A row counts only if its first cell is a number and its second a lowercase folder name. A
    // folder listed twice keeps its last number.
    const std::regex row(R"(^\|\s*(\d+)\s*\|\s*([a-z]+)\s*\|)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, row)) layers[m[2]] = std::stoi(m[1]);
    return layers;
}

// What is wrong with one file of src/core/<folder>: each include of a higher or unknown core
// folder, of the adapters or the UI, or of Qt.
std::vector<std::string> Violations(const Layers& layers, const std::string& folder, const std::string& file,
                                    const std::string& text) {
    std::vector<std::string> out;
    const auto own = layers.find(folder);
    // A folder without a row is reported once, and its includes are not checked.
    if (own == layers.end()) {
        out.push_back(file + ": folder core/" + folder + " has no row in the layer table");
        return out;
    }
    // Spaces are allowed before and after '#'. m[1] keeps the opening bracket for the message and
    // for the Qt check.
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::istringstream lines(text);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[2];
        const std::string where = file + ": #include " + std::string(m[1]) + target;
        if (target.starts_with("platform/") || target.starts_with("ui/")) {
            out.push_back(where + " reaches outside the core");
        } else if (m[1] == "<" && target.size() > 1 && target[0] == 'Q' && std::isupper(static_cast<unsigned char>(target[1]))) {
            out.push_back(where + " is Qt");
        } else if (target.starts_with("core/")) {
            // Takes the folder name between "core/" and the next slash: "core/net/RelayService.h"
            // gives "net". Without a further slash, the rest of the name is taken.
            const std::string other = target.substr(5, target.find('/', 5) - 5);
            const auto it = layers.find(other);
            if (it == layers.end()) out.push_back(where + " names a folder with no layer");
            else if (other != folder && it->second >= own->second)
                out.push_back(where + " points up (" + other + " is layer " + std::to_string(it->second) +
                              ", " + folder + " is layer " + std::to_string(own->second) + ")");
        }
    }
    return out;
}

// VANTREL_SOURCE_DIR, set for the build, is the root of the source tree.
Layers TableFromDocs() { return ReadLayerTable(ReadText(fs::path(VANTREL_SOURCE_DIR) / "docs/design.md")); }

TEST(Layers, EveryIncludeInTheCorePointsDown) {
    const Layers layers = TableFromDocs();
    // Fewer than ten rows means the heading or the rows were not found, and every file would be
    // reported against an empty table.
    ASSERT_GE(layers.size(), 10u) << "the layer table in docs/design.md was not found";
    const fs::path core = fs::path(VANTREL_SOURCE_DIR) / "src/core";
    std::vector<std::string> all;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        const std::string ext = entry.path().extension().string();
        // Headers, sources and .in templates are checked.
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
        const fs::path relative = fs::relative(entry.path(), core);
        // Files lying directly in src/core have no folder and are skipped; the first path
        // component is the folder.
        if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) continue;
        ++files;
        for (auto& v : Violations(layers, relative.begin()->string(), relative.string(), ReadText(entry.path())))
            all.push_back(std::move(v));
    }
    // A walk that finds this few files is looking in the wrong place.
    EXPECT_GT(files, 100u);
    std::string report;
    for (const auto& v : all) report += v + "\n";
    EXPECT_TRUE(all.empty()) << report;
}

TEST(Layers, TheCheckCatchesWhatPointsUp) {
    const Layers layers = TableFromDocs();
    struct Case {
        const char* folder;
        const char* text;
        bool allowed;
    };
    // The expected results follow the layer table in the docs. Each refused case breaks one rule:
    // pointing up, Qt, platform or ui, a folder with no layer, or a file in a folder with no row.
    // The allowed cases include one from a lower folder and one from the file's own folder.
    const Case cases[] = {
        {"net", "#include \"core/app/CVantrelController.h\"\n", false},
        {"sim", "  #  include \"core/capture/FrameService.h\"\n", false},
        {"contract", "#include \"core/net/RelayService.h\"\n", false},
        {"net", "#include <QString>\n", false},
        {"net", "#include \"platform/linux/NftFirewall.h\"\n", false},
        {"net", "#include \"ui/CVantrelDlg.h\"\n", false},
        {"net", "#include \"core/nowhere/Thing.h\"\n", false},
        {"nowhere", "#include <string>\n", false},
        {"capture", "#include \"core/sim/SameInstallation.h\"\n#include <queue>\n", true},
        {"net", "#include \"core/net/ClientRelay.h\"\n#include \"core/contract/Service.h\"\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Violations(layers, c.folder, "x.cpp", c.text).empty(), c.allowed) << c.folder << ": " << c.text;
}

}  // namespace
