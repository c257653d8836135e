/*
 * Pins down the update formats the program shares with its server. PackVersion squeezes a dotted
 * version into one 32-bit number, one byte per component with the first in the top byte, and
 * IsNewerVersion compares such numbers. ParseUpdateInfo reads the information file's four required
 * lines plus optional integrity lines, and FormatUpdateInfo writes a record back in that form.
 * IsLoopbackHost and UpdateSettings decide where the file is fetched from and which key checks it.
 * UpdateSettings reads the store when asked, so the test edits the store and asks again without
 * building a new object.
 */
#include <gtest/gtest.h>

#include "core/platform/SettingsStore.h"
#include "core/update/PackedVersion.h"
#include "core/update/UpdateInfo.h"
#include "core/update/UpdateSettings.h"
#include "platform/fake/MemorySettingsStore.h"

namespace vantrel {
namespace {

TEST(PackedVersion, ComparesAsTheServerAndTheProgramWriteThem) {
    struct Case {
        const char* current;
        const char* latest;
        bool newer;
    } cases[] = {
        {"3.1.1.1", "3.1.1.2", true},
        {"3.1.1.1", "3.1.1.1", false},
        {"3.1.1.1", "3.1.0.9", false},
        {"3.1.1.0", "3.1.1.256", false},  // only the low 8 bits of a component count: 256 is 0
        {"3.1.1.0", "3.1.1.257", true},
        {"3.1.9.9", "3,2,0,0", true},    // commas separate like periods
        {"3.2.0.0", "3.2", false},       // missing components are 0
        {"3.1.255.255", "3.2", true},
        {"1.0.0.1", "1.0.0.1.9", false},  // a fifth component does not count
        {"1.255.0.0", "2.0.0.0", true},  // the first component weighs most, compared unsigned
        {"127.0.0.0", "200.0.0.0", true},
        {"", "3.1.1.2", false},
        {"3.1.1.1", "", false},
        {"3.1.1.1", "x.y", false},  // no digits read as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.current, c.latest), c.newer) << c.current << " -> " << c.latest;
}

// 0x01020304 shows the byte order: component one lands in the top byte. FormatPackedVersion writes
// the four bytes back as decimals joined by periods, so an input separated by commas comes back
// with periods.
TEST(PackedVersion, PacksHighestFirstAndFormatsBack) {
    EXPECT_EQ(PackVersion("1.2.3.4"), 0x01020304u);
    EXPECT_EQ(PackVersion("3.1.1.256"), PackVersion("3.1.1.0"));
    EXPECT_EQ(PackVersion("1000.2"), 0xE8020000u);  // 1000 & 255 = 232
    EXPECT_EQ(FormatPackedVersion(0xFF000102u), "255.0.1.2");
    EXPECT_EQ(FormatPackedVersion(PackVersion("9,8,7,6")), "9.8.7.6");
}

// A carriage return before the line feed and spaces around a value are dropped, as the date and
// name show. Size becomes a number, and the two integrity lines fill sha256 and signature as
// written, keeping capitals.
TEST(UpdateInfoFile, ReadsTheFourLinesAndTheIntegrityLines) {
    auto info = ParseUpdateInfo(
        "date: 2026-12-01\r\n"
        "name:  https://update.example/files/Vantrel.bin \r\n"
        "size: 12345\n"
        "version: 3.2.0.1\n"
        "sha256: ABCDEF\n"
        "signature: c2ln\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->date, "2026-12-01");
    EXPECT_EQ(info->name, "https://update.example/files/Vantrel.bin");
    EXPECT_EQ(info->size, 12345);
    EXPECT_EQ(info->version, "3.2.0.1");
    EXPECT_EQ(info->sha256, "ABCDEF");
    EXPECT_EQ(info->signature, "c2ln");
}

// Only the four lines decide whether parsing succeeds: each needs its key with the space and a
// closing line feed. A bad size does not fail the parse. It reads the leading digits, or 0 when
// there are none or the number does not fit in 32 bits.
TEST(UpdateInfoFile, FormatFailuresAndOddValues) {
    struct Case {
        const char* what;
        std::string text;
        bool parsed;
        int64_t size;
    } cases[] = {
        {"last line without a line feed", "date: d\nname: n\nsize: 5\nversion: 1.0.0.2", false, 0},
        {"three lines", "date: d\nname: n\nsize: 5\n", false, 0},
        {"not starting with 'date: '", "Date: d\nname: n\nsize: 5\nversion: 1.0.0.2\n", false, 0},
        {"'date:' without the space", "date:d\nname: n\nsize: 5\nversion: 1.0.0.2\n", false, 0},
        {"an HTML error page", "<html><body>404</body></html>\n\n\n\n", false, 0},
        {"empty", "", false, 0},
        {"size without digits", "date: d\nname: n\nsize: big\nversion: 1.0.0.2\n", true, 0},
        {"size with trailing text", "date: d\nname: n\nsize: 77 bytes\nversion: 1.0.0.2\n", true, 77},
        {"size beyond 32 bits", "date: d\nname: n\nsize: 99999999999\nversion: 1.0.0.2\n", true, 0},
        {"unfinished line after the fourth", "date: d\nname: n\nsize: 5\nversion: 1\nsha256: ab", true, 5},
    };
    for (const Case& c : cases) {
        auto info = ParseUpdateInfo(c.text);
        EXPECT_EQ(info.has_value(), c.parsed) << c.what;
        if (info) {
            EXPECT_EQ(info->size, c.size) << c.what;
        }
    }
}

// The key text is removed wherever it appears in its line, which is how a doubled key still leaves
// the bare value.
TEST(UpdateInfoFile, EveryOccurrenceOfTheKeyGoesAndOnlyTheFirst4096BytesCount) {
    auto info = ParseUpdateInfo("date: date: x\nname: n\nsize: 1\nversion: version:1.0.0.3\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->date, "x");
    EXPECT_EQ(info->version, "1.0.0.3");

    // A fourth line that ends beyond the limit is not there.
    std::string longName(kMaxUpdateInfoBytes, 'a');
    // A name of kMaxUpdateInfoBytes letters pushes the end of the fourth line past the limit, so
    // the record fails as if that line were missing.
    EXPECT_FALSE(ParseUpdateInfo("date: d\nname: " + longName + "\nsize: 1\nversion: 1.0.0.3\n"));
    // Integrity lines past the limit are not read.
    std::string head = "date: d\nname: n\nsize: 1\nversion: 1.0.0.3\n";
    // The line feeds fill the text to exactly kMaxUpdateInfoBytes, so the sha256 line starts just
    // beyond the limit. It is ignored rather than failing the parse.
    std::string padding(kMaxUpdateInfoBytes - head.size(), '\n');
    info = ParseUpdateInfo(head + padding + "sha256: ab\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sha256, "");
}

// Whatever FormatUpdateInfo writes must satisfy ParseUpdateInfo's line rules, integrity lines
// included.
TEST(UpdateInfoFile, FormattedRecordReadsBack) {
    UpdateInfo info{"2026-12-01", "https://u.example/v.bin", 42, "1.2.3.4", "ab12", "c2ln"};
    auto back = ParseUpdateInfo(FormatUpdateInfo(info));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, info.name);
    EXPECT_EQ(back->size, 42);
    EXPECT_EQ(back->version, info.version);
    EXPECT_EQ(back->sha256, info.sha256);
    EXPECT_EQ(back->signature, info.signature);
}

// A host counts only as a whole literal. That means four decimal parts starting with 127, none
// above 255 and none with a leading zero; localhost exactly; or ::1, bare or bracketed. Extra text
// before or after is refused.
TEST(UpdateAddress, OnlyLoopbackHostsAreLoopback) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},      {"127.1.2.3", true},        {"localhost", true},       {"::1", true},
        {"[::1]", true},          {"128.0.0.1", false},       {"10.0.0.1", false},       {"127.0.0.1.evil.example", false},
        {"127.0.0.256", false},   {"127.0.0", false},         {"evil127.0.0.1", false},  {"", false},
        {"localhost.evil", false}, {"0127.0.0.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(UpdateAddress, SettingsNameServerAndKey) {
    MemorySettingsStore store;
    UpdateSettings settings(store);
    // With nothing stored, the address is the built-in https base followed by the fixed file path.
    EXPECT_EQ(settings.InformationAddress(), std::string(UpdateSettings::kDefaultUpdateUrl) + "/mobile/Vantrelx64.txt");
    EXPECT_EQ(settings.InformationAddress().rfind("https://", 0), 0u);
    ASSERT_TRUE(settings.PublicKey());  // the maker's key is a valid key
    EXPECT_EQ(*settings.PublicKey(), *DecodeReleaseKey(kMakerReleaseKey));

    // A stored UpdateURL replaces the base, and its trailing slash is not doubled when the path is
    // appended.
    store.WriteString("Settings", "UpdateURL", "http://127.0.0.1:8080/");
    EXPECT_EQ(settings.InformationAddress(), "http://127.0.0.1:8080/mobile/Vantrelx64.txt");

    // A stored key that decodes replaces the maker's, and the test checks its last byte to tell
    // the two apart.
    store.WriteString("Settings", "UpdatePublicKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    ASSERT_TRUE(settings.PublicKey());
    EXPECT_EQ((*settings.PublicKey())[31], 31);
    // A broken key never falls back to the maker's.
    for (const char* bad : {"not base64!", "AAECAw==", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gIQ=="}) {
        store.WriteString("Settings", "UpdatePublicKey", bad);
        EXPECT_FALSE(settings.PublicKey()) << bad;
    }
}

}  // namespace
}  // namespace vantrel
