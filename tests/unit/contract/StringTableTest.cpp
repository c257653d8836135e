/*
 * Checks the string table. Every id the program names must have English and Korean text. Every
 * listed id must be valid UTF-8 in both languages, carry the same printf conversions in the same
 * order, and differ between the two unless exempt. A few texts must match exactly, unknown ids
 * must give nothing, and FillIn must substitute values in order. Conversions and IsValidUtf8 are
 * local helpers behind the translation checks.
 */
#include "core/contract/StringTable.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Every id the program names: message boxes, captions, column headers, status rows, dialogs,
// menus.
const std::vector<StringId> kUsedIds = {
    StringId::ProductName,
    StringId::ConfirmExit,
    StringId::SystemStatus,
    StringId::NetworkAdapters,
    StringId::ColumnName,
    StringId::ColumnItem,
    StringId::ColumnStatus,
    StringId::ColumnDescription,
    StringId::ColumnAddress,
    StringId::ColumnPort,
    StringId::ColumnType,
    StringId::ColumnSavedGames,
    StringId::ColumnInstalledPath,
    StringId::CapturesPerSecond,
    StringId::Success,
    StringId::NotAvailable,
    StringId::StandBy,
    StringId::FirewallItem,
    StringId::FirewallHint,
    StringId::AdapterItem,
    StringId::AdapterNotFound,
    StringId::SimulatorServerItem,
    StringId::SimulatorServerFailed,
    StringId::ClientServerItem,
    StringId::ClientServerFailed,
    StringId::RunCheckItem,
    StringId::SimulatorInCockpit,
    StringId::SimulatorPaused,
    StringId::SimulatorWaiting,
    StringId::SimulatorUpdating,
    StringId::SimulatorNotRunning,
    StringId::AdaptersDetected,
    StringId::SimulatorServerOpen,
    StringId::ClientServerOpen,
    StringId::DetectorItem,
    StringId::DetectorReady,
    StringId::ScriptItem,
    StringId::ScriptReady,
    StringId::ScriptFolderFailed,
    StringId::Resolution,
    StringId::Viewport,
    StringId::Mfcd1,
    StringId::Mfcd2,
    StringId::InstalledGames,
    StringId::RemoteClientStatus,
    StringId::CheckPublicIp,
    StringId::PlaneItem,
    StringId::RestartGameForChanges,
    StringId::CaptionWarning,
    StringId::ConfirmRestoreOptions,
    StringId::AlreadyRunning,
    StringId::SettingNeedsRestart,
    StringId::ChangeSetting,
    StringId::Ok,
    StringId::Cancel,
    StringId::SelectInstalledGames,
    StringId::ExportSetting,
    StringId::ExportSettingTitle,
    StringId::MonitorInformation,
    StringId::ResetPosition,
    StringId::Open,
    StringId::Exit,
    StringId::CustomKneeBoard,
    StringId::KneeBoard,
    StringId::ManualInput,
    StringId::SimulatorExecutableAdded,
    StringId::NoInstallationFound,
    StringId::UseMfcd1,
    StringId::UseMfcd2,
    StringId::NewVersionNotification,
    StringId::AdvancedOptions,
    StringId::MonitorExportHelp,
    StringId::Enable,
    StringId::DisplayDevice,
    StringId::AxisX,
    StringId::AxisY,
    StringId::Width,
    StringId::Height,
    StringId::True,
    StringId::False,
    StringId::NameCharacters,
    StringId::NameExists,
    StringId::ConfirmDelete,
    StringId::ConfirmApply,
    StringId::JoystickReadyWithMaker,
    StringId::FirewallHintLinux,
    StringId::JoystickReady,
    StringId::MenuMove,
    StringId::MenuMinimize,
    StringId::MenuKorean,
    StringId::MenuEnglish,
    StringId::MenuRestoreOptions,
    StringId::MenuCheckUpdates,
    StringId::MenuChangeHistory,
    StringId::MenuClose,
    StringId::StoreLinkTip,
    StringId::ManualLinkTip,
    StringId::StoreAndroid,
    StringId::StoreIos,
    StringId::ManualPdf,
    StringId::ManualVideo,
    StringId::ColumnNumber,
    StringId::ColumnPrimary,
    StringId::ColumnPositionAndSize,
    StringId::Yes,
    StringId::No,
    StringId::DefaultPosition,
    StringId::TourResolutionWidth,
    StringId::TourResolutionHeight,
    StringId::TourViewportWidth,
    StringId::TourViewportHeight,
    StringId::TourRotateMfcd,
    StringId::TourMoveMfcd,
    StringId::PrimaryMonitor,
    StringId::MfcdLabel,
    StringId::KneeBoardLabel,
    StringId::UpdateCaption,
    StringId::UpdateLater,
    StringId::UpdateOk,
    StringId::UpdateAutoUpdate,
    StringId::UpdateReady,
    StringId::UpdateChecking1,
    StringId::UpdateChecking2,
    StringId::UpdateChecking3,
    StringId::UpdateReadInformation,
    StringId::UpdateConnectFailed,
    StringId::UpdateCompareVersion,
    StringId::UpdateNewVersionFound,
    StringId::UpdateLatestVersion,
    StringId::UpdateDownloadComplete,
    StringId::UpdateDownloadFailed,
    StringId::UpdateComplete,
    StringId::UpdateThroughPackageManager,
    StringId::AdvancedHowToUse,
    StringId::AdvancedCustomItems,
    StringId::ItemAdd,
    StringId::ItemModify,
    StringId::ItemDelete,
};

// Texts that read the same in both languages: the product name, device names, axis letters,
// the list values that are parsed back and the launchers' own names.
const std::set<int> kSameInBothLanguages = {130, 179, 180, 217, 218, 221, 222, 1413, 1905, 1906, 1907, 1908, 1909};

// The printf conversions of a format, in order ("%%" is text, not a conversion). A lone or
// unfinished '%' yields "%" so that it never matches a proper conversion.
std::vector<std::string> Conversions(std::string_view text) {
    // Each conversion is cut as '%', flags, width, optional precision, length letters and a type
    // letter; "%-5.2lf" yields "%-5.2lf", and "%%" yields nothing.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // "%%" is a literal percent, so both characters are skipped.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Flags come first, then width digits or '*'; a space counts as a flag, so "% d" stays
        // distinct from "%d".
        while (j < text.size() && std::string_view("-+ #0").find(text[j]) != std::string_view::npos)
            ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*'))
            ++j;
        if (j < text.size() && text[j] == '.') {
            ++j;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*'))
                ++j;
        }
        // Length modifiers, such as the "l" in "%ld", are kept as part of the conversion, so they
        // must match too.
        while (j < text.size() && std::string_view("hlLqjzt").find(text[j]) != std::string_view::npos)
            ++j;
        if (j < text.size() &&
            std::string_view("diouxXeEfFgGaAcspn").find(text[j]) != std::string_view::npos) {
            out.emplace_back(text.substr(i, j - i + 1));
            // Scanning resumes after the type letter, so text following a conversion is never read
            // as its flags.
            i = j;
        } else {
            // With no type letter, as in "%>" or a '%' at the end, only "%" is recorded and
            // scanning resumes right after that '%'.
            out.emplace_back("%");
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. Anything else, including a lone 10xxxxxx byte,
        // gives 0 and fails.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the string also fails.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Each pair is compared only through Conversions, so these cases pin what that helper treats as
// equal.
TEST(StringTableTest, ConversionCheckTellsFormatsApart) {
    struct Case {
        std::string_view a, b;
        bool same;
    } cases[] = {
        {"Network adapter <%d ea> detected.", "네트워크 어댑터 <%d개>", true},
        {" - %d %%", "%d %%", true},
        {"(%.f, %.f)", "(%.f, %.f)", true},
        {"<%d> %s", "%s <%d>", false}, // swapped order
        {"<%d>", "<%d> %d", false},    // extra conversion
        {"<%s>", "<%d>", false},       // other type
        {"%.1f", "%f", false},         // other precision
        {"100%", "100%%", false},      // a stray '%' is not a literal percent
        {"<%d>", "<% d>", false},      // flag lost to a stray space
        {"<%d>", "<%>", false},        // conversion cut short
    };
    // Two formats count as the same when their conversion lists are equal element by element, so
    // order, count, type, flags and precision all matter.
    for (const auto& c : cases)
        EXPECT_EQ(Conversions(c.a) == Conversions(c.b), c.same) << c.a << " | " << c.b;
}

TEST(StringTableTest, EveryUsedIdHasTextInBothLanguages) {
    for (StringId name : kUsedIds) {
        // IdNumber turns the enum into the numeric id that the lookup functions take.
        const int id = IdNumber(name);
        SCOPED_TRACE(id);
        EXPECT_TRUE(HasString(id));
        EXPECT_FALSE(LoadString(id, Language::English).empty());
        EXPECT_FALSE(LoadString(id, Language::Korean).empty());
    }
}

TEST(StringTableTest, EveryTextIsTranslatedWithTheSameConversions) {
    std::vector<int> listed(StringIds().begin(), StringIds().end());
    ASSERT_FALSE(listed.empty());
    // The listed ids must be strictly ascending, which also rules out duplicates.
    for (std::size_t i = 1; i < listed.size(); ++i)
        EXPECT_LT(listed[i - 1], listed[i]);
    for (int id : listed) {
        SCOPED_TRACE(id);
        std::string_view en = LoadString(id, Language::English);
        std::string_view ko = LoadString(id, Language::Korean);
        EXPECT_TRUE(HasString(id));
        EXPECT_TRUE(IsValidUtf8(en));
        EXPECT_TRUE(IsValidUtf8(ko));
        // A translation that drops, adds, reorders or changes a conversion could not be formatted
        // with the same arguments, so the two lists must be equal.
        EXPECT_EQ(Conversions(en), Conversions(ko)) << en << " | " << ko;
        // Only the exempt ids may read the same in both languages; any other equal pair counts as
        // untranslated.
        if (!kSameInBothLanguages.contains(id)) {
            EXPECT_NE(en, ko) << "not translated";
        }
    }
}

TEST(StringTableTest, QuotedTextsAreExact) {
    // These are compared byte for byte, so the exact wording, punctuation and line breaks are part
    // of what the table must hold.
    EXPECT_EQ(LoadString(188, Language::English), "'Vantrel' Already Running!!!");
    EXPECT_EQ(LoadString(131, Language::English), "Are you sure you want to exit?");
    EXPECT_EQ(LoadString(206, Language::English),
              "Could not found installed game\nWhen you run a DCS game, the path is added automatically.\n"
              "Or add a path using the manual add button.");
    EXPECT_EQ(LoadString(147, Language::English), "Success");
    EXPECT_EQ(LoadString(186, Language::English), "Warning");
    EXPECT_EQ(LoadString(166, Language::English), "Mobile Com-Server <%d> open success");
    EXPECT_EQ(LoadString(148, Language::Korean), "실패");
    EXPECT_EQ(LoadString(149, Language::Korean), "대기");
    EXPECT_EQ(LoadString(1304, Language::Korean), "원본 'options.lua' 파일로 복원");
}

TEST(StringTableTest, UnknownIdsGiveNothing) {
    // Zero, negative, in-between and far-out ids all report no string and give an empty view in
    // either language.
    for (int id : {0, -1, 129, 189, 231, 1000, 99999}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(HasString(id));
        EXPECT_TRUE(LoadString(id, Language::English).empty());
        EXPECT_TRUE(LoadString(id, Language::Korean).empty());
    }
}

// Values go in order; a value holding "%s" is not filled in again; missing values leave nothing.
TEST(StringTableTest, FillInReplacesEachPlaceholderInTurn) {
    EXPECT_EQ(FillIn("%s: %s.", {"/dev/ttyACM0", "busy"}), "/dev/ttyACM0: busy.");
    // Inserted text is not scanned again, so the "%s" inside "100%s" survives as plain text.
    EXPECT_EQ(FillIn("%s then %s", {"100%s", "x"}), "100%s then x");
    // A "%s" with no value left is replaced by nothing.
    EXPECT_EQ(FillIn("%s and %s", {"one"}), "one and ");
    // Extra values are ignored when the text has no placeholder.
    EXPECT_EQ(FillIn("no placeholder", {"unused"}), "no placeholder");
    // A '%' at the very end is copied through unchanged.
    EXPECT_EQ(FillIn("ends with %", {"x"}), "ends with %");
}

} // namespace
} // namespace vantrel
