#include <gtest/gtest.h>

#include "core/net/IcpInputTranslator.h"
#include "core/web/WebData.h"
#include "core/web/WebFiles.h"

#include <zlib.h>

#include <set>

namespace vantrel {
namespace {

std::string Gunzip(const std::string& gz) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    stream.avail_in = static_cast<uInt>(gz.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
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
    };
    for (const Case& c : cases) {
        const WebFile* file = files.Find(c.path);
        ASSERT_NE(file, nullptr) << c.path;
        EXPECT_EQ(file->type, c.type) << c.path;
        EXPECT_FALSE(file->bytes.empty()) << c.path;
    }
    EXPECT_EQ(files.Find("/nothing.js"), nullptr);
    EXPECT_EQ(files.Find("/../index.html"), nullptr);
}

TEST(WebFiles, EveryFileHasItsOwnContentTagAndAGzipFormOnlyWhereItPays) {
    std::set<std::string> tags;
    for (const WebFile& file : WebFiles::Served().All()) {
        EXPECT_TRUE(tags.insert(file.etag).second) << file.path;
        if (!file.gzip.empty()) {
            EXPECT_LE(file.gzip.size() * 10, file.bytes.size() * 9) << file.path;
            EXPECT_EQ(Gunzip(file.gzip), file.bytes) << file.path;
        }
    }
    EXPECT_TRUE(GzipWhenSmaller("\x01\x02\x03").empty());
    EXPECT_FALSE(GzipWhenSmaller(std::string(4000, 'a')).empty());
}

TEST(WebFiles, TheKeypadCarriesTheTranslatorsCommands) {
    const std::string json = F16KeypadJson();
    // "1" is the device's key 6; ENTR key 17; the DCS down switch key 24 sends its state negated.
    for (const auto& [label, button] : {std::pair{"1", 6}, std::pair{"ENTR", 17}, std::pair{"DOWN", 24}}) {
        const F16IcpCommand command = F16IcpCommandOf(button);
        const std::string entry = std::string("{\"label\":\"") + label + "\",\"button\":" + std::to_string(button) +
                                  ",\"command\":" + std::to_string(command.command) +
                                  ",\"negated\":" + (command.negated ? "true" : "false") + "}";
        EXPECT_NE(json.find(entry), std::string::npos) << entry;
    }
    EXPECT_NE(json.find("\"device\":17"), std::string::npos);
}

} // namespace
} // namespace vantrel
