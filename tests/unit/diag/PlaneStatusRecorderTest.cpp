/*
 * Tests PlaneStatusRecorder, which turns parsed indication texts into display rows and marks the
 * rows whose values changed. Each text is parsed with ParseIndicationText and passed to
 * ShowIndication together with a device, a plane, the raw bytes with line ends zeroed, and a time
 * in seconds. The returned Outcome says whether the list was rebuilt, how many elements changed,
 * and whether a snapshot was added or recording stopped. While recording is on, changed messages
 * become snapshots that ChooseSnapshot can show again. FindElementLine locates an element's name
 * line in the raw bytes.
 */
#include "core/diag/PlaneStatusRecorder.h"

#include "core/cockpit/IndicationParser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Forty-one dashes open each element, followed by its name line and then its value lines.
const std::string kSep(41, '-');

// Lines joined with a line feed after each one.
std::string Lines(std::initializer_list<std::string> parts) {
    std::string out;
    // The last part gets its line feed too, so every built text ends in one.
    for (const std::string& p : parts) out += p + "\n";
    return out;
}

// Feeds one indication text of the F-16C's DED (device 6, plane 6) to the recorder.
PlaneStatusRecorder::Outcome Feed(PlaneStatusRecorder& recorder, const std::string& text, std::uint32_t now,
                                  std::uint16_t device = 6, std::uint16_t plane = 6) {
    const auto list = ParseIndicationText(text);
    EXPECT_TRUE(list.has_value()) << "the fed text parses";
    // A text that fails to parse has already failed the test; the empty Outcome lets the caller's
    // checks run instead of crashing.
    if (!list) return {};
    return recorder.ShowIndication(device, plane, *list, WithLineEndsZeroed(text), now);
}

std::vector<bool> Marks(const PlaneStatusRecorder& recorder) {
    std::vector<bool> marks;
    for (const RecorderRow& row : recorder.Rows()) marks.push_back(row.Marked());
    return marks;
}

// Three top-level elements A, B and C with values 1, 2 and 3; the second text differs only in B's
// value, "20".
const std::string kThree = Lines({kSep, "A", "1", kSep, "B", "2", kSep, "C", "3"});
const std::string kThreeBChanged = Lines({kSep, "A", "1", kSep, "B", "20", kSep, "C", "3"});

TEST(PlaneStatusRecorder, AChangedValueMarksOnlyItsRowUntilAMessageMoreThanTwoSecondsLater) {
    PlaneStatusRecorder recorder;
    auto first = Feed(recorder, kThree, 100);
    // The first message builds the list: all three elements count as changes, yet none is marked.
    EXPECT_TRUE(first.rebuilt);
    EXPECT_EQ(first.changes, 3u);
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, false, false})) << "a rebuilt list has nothing red";

    auto second = Feed(recorder, kThreeBChanged, 101);
    EXPECT_FALSE(second.rebuilt);
    EXPECT_EQ(second.changes, 1u);
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(recorder.Rows()[1].value, "20");
    // The hex column is the value's bytes with a 0x prefix: "2" is 0x32 and "0" is 0x30.
    EXPECT_EQ(recorder.Rows()[1].hexValue, "0x3230");

    Feed(recorder, kThreeBChanged, 103);  // exactly 2 s later: still red
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, true, false}));
    // At 104, three seconds after the change at 101, the mark clears even though nothing changed;
    // only a gap of more than two seconds clears it, so 103 kept it.
    auto later = Feed(recorder, kThreeBChanged, 104);
    EXPECT_EQ(later.changes, 0u);
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, false, false}));
}

TEST(PlaneStatusRecorder, AnotherDeviceOrPlaneOrFirstNameRebuildsWithNothingRed) {
    struct Case {
        const char* what;
        std::string text;
        std::uint16_t device, plane;
        bool rebuilt;
    };
    // A different device, plane or first element name rebuilds the list. A first name that differs
    // only in letter case does not.
    const std::vector<Case> cases = {
        {"another device", kThreeBChanged, 5, 6, true},
        {"another plane", kThreeBChanged, 6, 2, true},
        {"another first name", Lines({kSep, "Z", "1", kSep, "B", "20"}), 6, 6, true},
        {"first name in other case", Lines({kSep, "a", "1", kSep, "B", "20", kSep, "C", "3"}), 6, 6, false},
    };
    for (const Case& c : cases) {
        PlaneStatusRecorder recorder;
        Feed(recorder, kThree, 100);
        auto outcome = Feed(recorder, c.text, 101, c.device, c.plane);
        EXPECT_EQ(outcome.rebuilt, c.rebuilt) << c.what;
        if (c.rebuilt) {
            EXPECT_EQ(Marks(recorder), std::vector<bool>(recorder.Rows().size(), false)) << c.what;
        }
    }
}

TEST(PlaneStatusRecorder, MoreElementsAreAppendedMarkedAndFewerShrinkTheList) {
    PlaneStatusRecorder recorder;
    Feed(recorder, kThree, 100);
    // A fifth element group D adds one change, and its row is numbered with four digits and marked
    // as new.
    auto more = Feed(recorder, kThree + Lines({kSep, "D", "4"}), 101);
    EXPECT_EQ(more.changes, 1u);
    ASSERT_EQ(recorder.Rows().size(), 4u);
    EXPECT_EQ(recorder.Rows()[3].number, "0004");
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, false, false, true}));
    auto fewer = Feed(recorder, Lines({kSep, "A", "1"}), 102);
    EXPECT_EQ(recorder.Rows().size(), 1u);
    // Rows shrink to A alone, and the two vanished elements together count as a single change.
    EXPECT_EQ(fewer.changes, 1u) << "vanished elements count as a change";
}

TEST(PlaneStatusRecorder, NamesAreIndentedByNestingAndTopLevelElementsAreNot) {
    PlaneStatusRecorder recorder;
    // A value line "children are {" opens nested elements closed by "}" lines. Each level of
    // nesting indents the name by four spaces, which PlainName strips. D follows the closing
    // braces and is top-level again.
    Feed(recorder,
         Lines({kSep, "A", "children are {", kSep, "B", "children are {", kSep, "C", "x", "}", "}", "}", kSep, "D",
                "y"}),
         100);
    std::vector<std::string> names;
    for (const RecorderRow& row : recorder.Rows()) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "    B", "        C", "D"}));
    EXPECT_EQ(recorder.Rows()[2].PlainName(), "C");
}

TEST(PlaneStatusRecorder, RowTextsForValuesOfSeveralLinesOneLineAndNone) {
    struct Case {
        const char* what;
        std::string text;
        std::string value, hex, count, separator;
    };
    // Value lines are joined with "\n"; the hex column shows them with 0A between lines and no
    // trailing line end. For values of more than one line, separator has 16 digits with a 1 for
    // each line that ended in a line feed: "a", "b", "c" all ended by line feeds give 111 and
    // thirteen zeros, and ending "c" with a NUL gives 110. One line or none leaves separator
    // empty. Bytes above 0x7F pass through unchanged.
    const std::vector<Case> cases = {
        {"three lines, all ended by line feeds", Lines({kSep, "N", "a", "b", "c"}), "a\nb\nc", "0x610A620A63", "3",
         "1110000000000000"},
        {"three lines, the last ended by a NUL", Lines({kSep, "N", "a", "b"}) + "c" + std::string(1, '\0'),
         "a\nb\nc", "0x610A620A63", "3", "1100000000000000"},
        {"one line", Lines({kSep, "N", "NAV"}), "NAV", "0x4E4156", "1", ""},
        {"no value", Lines({kSep, "N", kSep, "M", "1"}), "", "", "0", ""},
        {"bytes above 0x7F", Lines({kSep, "N", "\xC2\xB0"}), "\xC2\xB0", "0xC2B0", "1", ""},
    };
    for (const Case& c : cases) {
        PlaneStatusRecorder recorder;
        Feed(recorder, c.text, 100);
        ASSERT_FALSE(recorder.Rows().empty()) << c.what;
        const RecorderRow& row = recorder.Rows()[0];
        EXPECT_EQ(row.number, "0001") << c.what;
        EXPECT_EQ(row.value, c.value) << c.what;
        EXPECT_EQ(row.hexValue, c.hex) << c.what;
        EXPECT_EQ(row.valueCount, c.count) << c.what;
        EXPECT_EQ(row.separator, c.separator) << c.what;
    }
}

TEST(PlaneStatusRecorder, AChangeOfLineCountUpdatesCountAndSeparatorToo) {
    PlaneStatusRecorder recorder;
    Feed(recorder, Lines({kSep, "N", "a"}), 100);
    // Growing from one line to two recomputes the count and separator as well as the value.
    Feed(recorder, Lines({kSep, "N", "a", "b"}), 101);
    EXPECT_EQ(recorder.Rows()[0].valueCount, "2");
    EXPECT_EQ(recorder.Rows()[0].separator, "1100000000000000");
}

TEST(PlaneStatusRecorder, RecordingKeepsFiftySnapshotsOfChangesThenStops) {
    PlaneStatusRecorder recorder;
    // ToggleRecording returns true when it turns recording on; the first message, which builds the
    // list, is already recorded.
    EXPECT_TRUE(recorder.ToggleRecording());
    std::uint32_t now = 100;
    Feed(recorder, kThree, now++);
    EXPECT_EQ(recorder.History().size(), 1u);
    Feed(recorder, kThree, now++);
    EXPECT_EQ(recorder.History().size(), 1u) << "a message without changes is not recorded";
    // The two texts alternate, so each message changes B and adds one snapshot until kMaxSnapshots
    // is reached.
    for (int i = 0; recorder.History().size() < PlaneStatusRecorder::kMaxSnapshots; ++i)
        EXPECT_TRUE(Feed(recorder, i % 2 ? kThree : kThreeBChanged, now++).snapshotAdded);
    EXPECT_TRUE(recorder.Recording());

    // The text is chosen to differ from B's current value, so this message carries a change; at
    // capacity, recording stops instead of adding a snapshot.
    auto full = Feed(recorder, recorder.Rows()[1].value == "2" ? kThreeBChanged : kThree, now++);
    EXPECT_TRUE(full.recordingStopped);
    EXPECT_FALSE(full.snapshotAdded);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.History().size(), PlaneStatusRecorder::kMaxSnapshots);

    EXPECT_TRUE(recorder.ToggleRecording());
    EXPECT_TRUE(recorder.History().empty()) << "recording again starts a new history";
}

TEST(PlaneStatusRecorder, ChoosingASnapshotShowsItAndMarksRowsThatDifferFromTheShownOnes) {
    PlaneStatusRecorder recorder;
    recorder.ToggleRecording();
    Feed(recorder, kThree, 100);
    Feed(recorder, kThreeBChanged, 101);
    Feed(recorder, Lines({kSep, "A", "1"}), 102);  // current view: just A
    ASSERT_EQ(recorder.History().size(), 3u);

    // Index 1 is the second snapshot, kThreeBChanged. Rows whose values differ from the rows shown
    // before (just A with 1), B and C, get marked with the time passed in, 200. Raw returns that
    // snapshot's bytes. With three snapshots, index 3 is refused.
    ASSERT_TRUE(recorder.ChooseSnapshot(1, 200));
    ASSERT_EQ(recorder.Rows().size(), 3u);
    EXPECT_EQ(recorder.Rows()[1].value, "20");
    EXPECT_EQ(Marks(recorder), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(recorder.Rows()[2].changedTime, 200u);
    EXPECT_EQ(recorder.Raw(), WithLineEndsZeroed(kThreeBChanged));
    EXPECT_FALSE(recorder.ChooseSnapshot(3, 200));
}

TEST(PlaneStatusRecorder, ElementLinesAreFoundInTheRawBytesByOccurrence) {
    // With line ends zeroed, FindElementLine looks for a line equal to the name between NUL bytes,
    // and "k.N" asks for the k-th such line. It returns the indices of the line's first and last
    // bytes. "XN" is not a match for "N", and no line reads "X" alone.
    const std::string raw = WithLineEndsZeroed(Lines({kSep, "N", "1", kSep, "XN", "N", kSep, "N", "3"}));
    struct Case {
        const char* name;
        std::optional<std::size_t> first;
    };
    // The first "N" starts just after the dashes and the NUL that ends them.
    const std::size_t firstN = kSep.size() + 1;
    const std::size_t secondN = raw.find(std::string("\0N\0", 3), firstN + 1) + 1;
    const std::size_t thirdN = raw.find(std::string("\0N\0", 3), secondN + 1) + 1;
    const std::vector<Case> cases = {
        {"N", firstN}, {"2.N", secondN}, {"3.N", thirdN}, {"4.N", std::nullopt}, {"XN", raw.find("XN")}, {"X", {}},
    };
    for (const Case& c : cases) {
        const auto found = FindElementLine(raw, c.name);
        ASSERT_EQ(found.has_value(), c.first.has_value()) << c.name;
        if (!found) continue;
        EXPECT_EQ(found->first, *c.first) << c.name;
        // The "k." prefix is dropped before comparing the found bytes with the name.
        EXPECT_EQ(raw.substr(found->first, found->second - found->first + 1),
                  std::string(c.name).substr(std::string(c.name).find('.') == 1 ? 2 : 0))
            << c.name;
    }
}

TEST(PlaneStatusRecorder, TheF16cInsPageIsRecordedRowByRow) {
    const std::string text = test::ReadFileBytes(test::TestDataPath("indication/f16c_INS.txt"));
    PlaneStatusRecorder recorder;
    Feed(recorder, text, 100);
    const auto list = ParseIndicationText(text);
    ASSERT_TRUE(list.has_value());
    // One row per parsed element; a value keeps its leading spaces, as in "  1".
    ASSERT_EQ(recorder.Rows().size(), list->size());
    EXPECT_EQ(recorder.Rows()[0].name, "INS_SelectedSteerpoint");
    EXPECT_EQ(recorder.Rows()[0].value, "  1");

    std::string moved = text;
    // Changing one digit of a latitude text marks exactly one row: the nested INS_LAT_Scratchpad,
    // indented one level.
    moved.replace(moved.find("N 43o06.2'"), 10, "N 43o06.3'");
    auto outcome = Feed(recorder, moved, 101);
    EXPECT_EQ(outcome.changes, 1u);
    std::size_t marked = 0;
    for (const RecorderRow& row : recorder.Rows())
        if (row.Marked()) {
            ++marked;
            EXPECT_EQ(row.PlainName(), "INS_LAT_Scratchpad");
            EXPECT_EQ(row.name, "    INS_LAT_Scratchpad");
        }
    EXPECT_EQ(marked, 1u);
}

} // namespace
} // namespace vantrel
