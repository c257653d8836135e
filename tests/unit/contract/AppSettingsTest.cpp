/*
 * Tests AppSettings over an in-memory store: defaults, clamping, the language flag, the client
 * limit, time-named manual paths, and VersionInfo parsing. The getters read the store on every
 * call, which is why writing straight to the store changes what they return.
 */
#include <gtest/gtest.h>

#include "core/contract/AppSettings.h"
#include "core/app/VersionInfo.h"
#include "platform/fake/MemorySettingsStore.h"

namespace vantrel {
namespace {

TEST(AppSettings, DefaultsAndCaptureRateClamp) {
    MemorySettingsStore store;
    AppSettings s(store);
    EXPECT_EQ(s.CapturesPerSecond(), 2);
    EXPECT_TRUE(s.AutoUpdate());
    EXPECT_EQ(s.Serial(), "Off");
    EXPECT_EQ(s.UiLanguage(), Language::English);
    EXPECT_EQ(s.MainWindowHandle(), "0");
    EXPECT_EQ(s.CaptionLessWindow(), "0");
    EXPECT_EQ(s.CaptionLessX(), 8);
    EXPECT_EQ(s.CaptionLessY(), 31);

    struct Case { int64_t stored; int used; };
    // Stored rates are clamped to 1..30 both when read (45 reads as 30, -3 as 1) and when written
    // back through the setter.
    for (Case c : {Case{45, 30}, Case{0, 1}, Case{-3, 1}, Case{10, 10}}) {
        store.WriteInt("Settings", "SCPS", c.stored);
        EXPECT_EQ(s.CapturesPerSecond(), c.used) << c.stored;
        s.SetCapturesPerSecond(static_cast<int>(c.stored));
        EXPECT_EQ(store.ReadInt("Settings", "SCPS", -1), c.used);
    }
}

TEST(AppSettings, TheLanguageIsStoredAsTheMenuFlag) {
    MemorySettingsStore store;
    AppSettings s(store);
    s.SetUiLanguage(Language::Korean);
    EXPECT_EQ(store.ReadInt("LANGUAGE", "MENU", -1), 1);
    EXPECT_EQ(s.UiLanguage(), Language::Korean);
    store.WriteInt("LANGUAGE", "MENU", 7); // any value but 0 is Korean
    EXPECT_EQ(s.UiLanguage(), Language::Korean);
    s.SetUiLanguage(Language::English);
    EXPECT_EQ(store.ReadInt("LANGUAGE", "MENU", -1), 0);
    EXPECT_EQ(s.UiLanguage(), Language::English);
}

TEST(AppSettings, ClientLimitFallsBackAndStaysUsable) {
    MemorySettingsStore store;
    AppSettings s(store);
    EXPECT_EQ(s.MaxClients(64), 64);
    struct Case { int64_t stored; int used; };
    // With nothing stored, MaxClients returns the given fallback; stored values are clamped to
    // 1..1024, so 0 and -5 give 1 and 100000 gives 1024.
    for (Case c : {Case{10, 10}, Case{0, 1}, Case{-5, 1}, Case{100000, 1024}}) {
        store.WriteInt("Settings", "MaxClients", c.stored);
        EXPECT_EQ(s.MaxClients(64), c.used) << c.stored;
    }
}

TEST(AppSettings, ManualPathsAreNamedByTheTimeOfAddingAndNeverOverwritten) {
    MemorySettingsStore store;
    AppSettings s(store);
    EXPECT_EQ(s.AddManualPath("/games/a", 1700000000), "1700000000");
    // The timestamp is already taken, so the key is bumped by one to 1700000001 and the first path
    // is kept.
    EXPECT_EQ(s.AddManualPath("/games/b", 1700000000), "1700000001");
    auto paths = s.ManualPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].second, "/games/a");
    EXPECT_EQ(paths[1].second, "/games/b");
    s.RemoveManualPath("1700000000");
    EXPECT_EQ(s.ManualPaths().size(), 1u);
}

TEST(VersionInfo, PacksFourNumbersAndFormatsTheCaption) {
    VersionInfo v = VersionInfo::Parse("2, 5 .300.7");
    ASSERT_TRUE(v.valid);
    // "2, 5 .300.7" parses despite the commas and spaces; each part fills one byte, so 300 becomes
    // 300 % 256 = 44, while Text still prints 300.
    EXPECT_EQ(v.Value(), (2u << 24) | (5u << 16) | ((300u % 256) << 8) | 7u);
    EXPECT_EQ(v.Text("Vantrel"), "Vantrel v2.5.300.7");
    // Three parts, or a non-numeric part, give the value 0.
    EXPECT_EQ(VersionInfo::Parse("1.2.3").Value(), 0u);
    EXPECT_EQ(VersionInfo::Parse("1.2.x.4").Value(), 0u);
    EXPECT_TRUE(VersionInfo::OfThisBuild().valid);
}

}  // namespace
}  // namespace vantrel
