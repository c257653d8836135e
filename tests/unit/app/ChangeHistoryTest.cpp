/*
 * Checks the plain-text change history. One test pins its layout: a heading per release, a dash
 * rule under it, numbered items and a blank line, every line ending in CRLF. The other checks the
 * program's own release list: newest first, opening with the running build's version, four-part
 * versions, and each English item paired with a different one-line Korean item.
 */
#include "core/app/ChangeHistory.h"

#include "core/app/VersionInfo.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Splits on CRLF pairs only, so a lone LF stays inside a line. Text after the last CRLF is not
// returned but fails the check, since every line must end in CRLF. For example, "a\r\nb\r\n" gives
// {"a", "b"} and leaves start at 6, the text's size.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

TEST(ChangeHistory, FormatOfReleasesAndItems) {
    const ReleaseNotes releases[] = {{"2.1.0.3", {"First", "Second"}, {"첫째", "둘째"}},
                                     {"2.0.0.0", {"Only"}, {"하나"}}};
    EXPECT_EQ(ChangeHistoryText(releases, Language::English),
              "release 2.1.0.3\r\n"
              "---------------\r\n"
              "1. First\r\n"
              "2. Second\r\n"
              "\r\n"
              "release 2.0.0.0\r\n"
              "---------------\r\n"
              "1. Only\r\n"
              "\r\n");
    EXPECT_EQ(ChangeHistoryText(releases, Language::Korean),
              "release 2.1.0.3\r\n---------------\r\n1. 첫째\r\n2. 둘째\r\n\r\n"
              "release 2.0.0.0\r\n---------------\r\n1. 하나\r\n\r\n");
    // No releases gives an empty string, with no heading and no line end.
    EXPECT_EQ(ChangeHistoryText({}, Language::English), "");
}

TEST(ChangeHistory, ProgramHistoryInBothLanguagesNewestFirst) {
    const auto releases = ProgramReleases();
    ASSERT_FALSE(releases.empty());
    // The newest entry tells what the running version brought.
    EXPECT_EQ("Vantrel v" + std::string(releases.front().version), VersionInfo::OfThisBuild().Text("Vantrel"));
    // Starting at the largest uint32 lets the first release pass the strictly-less check; every
    // later one must be strictly older, so a repeated version fails too.
    uint32_t previous = UINT32_MAX;
    for (const ReleaseNotes& release : releases) {
        SCOPED_TRACE(std::string(release.version));
        const VersionInfo version = VersionInfo::Parse(std::string(release.version));
        ASSERT_TRUE(version.valid);
        // Three dots means exactly four parts, as in 2.1.0.3.
        EXPECT_EQ(std::count(release.version.begin(), release.version.end(), '.'), 3);
        EXPECT_LT(version.Value(), previous);
        previous = version.Value();
        EXPECT_FALSE(release.english.empty());
        EXPECT_EQ(release.english.size(), release.korean.size());
        for (size_t i = 0; i < release.english.size(); ++i) {
            EXPECT_FALSE(release.english[i].empty());
            // A Korean item equal to its English one counts as a failure.
            EXPECT_NE(release.english[i], release.korean[i]);
            EXPECT_EQ(release.english[i].find('\n'), std::string_view::npos);
            EXPECT_EQ(release.korean[i].find('\n'), std::string_view::npos);
        }
    }
    for (Language language : {Language::English, Language::Korean}) {
        const std::string text = ChangeHistoryText(language);
        const auto lines = SplitCrLf(text);
        EXPECT_EQ(lines.front(), "release " + std::string(releases.front().version));
        // A bare LF inside an item would make the LF count exceed the CR count.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    }
    EXPECT_NE(ChangeHistoryText(Language::English), ChangeHistoryText(Language::Korean));
    EXPECT_NE(ChangeHistoryText(Language::Korean).find("고급 옵션"), std::string::npos);
}

} // namespace
} // namespace vantrel
