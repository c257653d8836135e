/*
 * Tests FalconMirror, which holds a buffer of fixed prefix bytes followed by a text block at
 * kTextOffset and a marks block at kMarksOffset, and ParseBmsBridgeRecord, which reads one
 * fixed-size bridge record into a sequence, an areas flag and the same two blocks. Ded builds
 * display blocks for Write, and Record builds a whole record that each rejection case then spoils
 * in one byte. One test writes from a second thread while the main thread takes snapshots.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/protocol/BmsBridgeFormat.h"
#include "core/bms/BmsBridgeRecord.h"
#include "core/bms/FalconMirror.h"

namespace vantrel {
namespace {

// Fills the text with the fill byte and the marks with spaces, then copies firstLine over the
// start of the text without its terminator, so firstLine must fit in the text block.
DedBlocks Ded(const char* firstLine, std::uint8_t fill = ' ') {
    DedBlocks ded;
    ded.text.fill(fill);
    ded.marks.fill(' ');
    std::memcpy(ded.text.data(), firstLine, std::strlen(firstLine));
    return ded;
}

TEST(FalconMirror, StartsWithThePrefixAndNothingWritten) {
    FalconMirror mirror;
    const auto buffer = mirror.Snapshot();
    // A new mirror's snapshot starts with these five fixed bytes, and HasContent stays false until
    // a Write.
    EXPECT_EQ((std::array<std::uint8_t, 5>{buffer[0], buffer[1], buffer[2], buffer[3], buffer[4]}),
              (std::array<std::uint8_t, 5>{1, 1, 11, 12, 10}));
    EXPECT_FALSE(mirror.HasContent());
}

TEST(FalconMirror, ArrowsAndAsteriskCodesAreShownAsQuoteAndStarInTheTextOnly) {
    // Traced: 1,S,T,P,T,2,8,2,space,^ plus the fill space gives "STPT*8* ^ " after a leading
    // quote, since byte 1 becomes '"' and byte 2 becomes '*'.
    DedBlocks ded = Ded("\x01" "STPT" "\x02" "8" "\x02" " ^");
    ded.marks[0] = 1;
    ded.marks[5] = 2;
    ded.marks[129] = 2;
    ded.text[129] = 1;  // the last byte of line 5
    FalconMirror mirror;
    mirror.Write(ded);
    const auto buffer = mirror.Snapshot();
    const std::string text(buffer.begin() + FalconMirror::kTextOffset, buffer.begin() + FalconMirror::kTextOffset + 11);
    EXPECT_EQ(text, "\"STPT*8* ^ ");
    EXPECT_EQ(buffer[FalconMirror::kTextOffset + 129], '"');
    // Marks holding 1 and 2 are copied unchanged: the conversion applies to the text block only.
    EXPECT_EQ(buffer[FalconMirror::kMarksOffset + 0], 1);
    EXPECT_EQ(buffer[FalconMirror::kMarksOffset + 5], 2);
    EXPECT_EQ(buffer[FalconMirror::kMarksOffset + 129], 2);
    // Writing leaves the prefix as it was.
    EXPECT_EQ(buffer[0], 1);
    EXPECT_TRUE(mirror.HasContent());
}

// The ICP thread takes snapshots while the reader writes: every snapshot is one DED or the other,
// never a mix (the lock is what holds this; without it the mixed lines show here and under TSan).
TEST(FalconMirror, SnapshotsNeverMixTwoWrites) {
    FalconMirror mirror;
    const DedBlocks a = Ded("", 'A');
    const DedBlocks b = Ded("", 'B');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Alternates the two all-A and all-B displays 20000 times while the main thread keeps
        // taking snapshots.
        for (int i = 0; i < 20000; ++i) mirror.Write(i % 2 ? a : b);
        done = true;
    });
    int mixed = 0;
    while (!done) {
        const auto s = mirror.Snapshot();
        // A snapshot is counted as mixed when any text byte differs from the first one. The range
        // assumes the marks block starts right after the text.
        for (std::size_t i = FalconMirror::kTextOffset + 1; i < FalconMirror::kMarksOffset; ++i)
            if (s[i] != s[FalconMirror::kTextOffset]) {
                ++mixed;
                break;
            }
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

std::array<std::uint8_t, VBMS_RECORD_SIZE> Record(std::uint32_t sequence, std::uint32_t areas) {
    std::array<std::uint8_t, VBMS_RECORD_SIZE> r{};
    // Stores the value low byte first: 0x01020304 becomes 04 03 02 01.
    auto put = [&r](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(r.data(), VBMS_MAGIC, 4);
    put(VBMS_OFFSET_VERSION, VBMS_VERSION);
    put(VBMS_OFFSET_SEQUENCE, sequence);
    put(VBMS_OFFSET_AREAS, areas);
    // The tail repeats the sequence, and a parse must see both agree.
    put(VBMS_OFFSET_SEQUENCE_TAIL, sequence);
    r[VBMS_OFFSET_TEXT] = 'U';
    r[VBMS_OFFSET_TEXT + 129] = 2;
    r[VBMS_OFFSET_MARKS] = 2;
    r[VBMS_OFFSET_MARKS + 129] = 7;
    return r;
}

TEST(BmsBridgeRecord, ReadsSequenceAreasAndBothBlocks) {
    const auto bytes = Record(0x01020304, 1);
    const auto record = ParseBmsBridgeRecord(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sequence, 0x01020304u);
    EXPECT_TRUE(record->areasOpen);
    EXPECT_EQ(record->ded.text[0], 'U');
    EXPECT_EQ(record->ded.text[129], 2);
    EXPECT_EQ(record->ded.marks[0], 2);
    EXPECT_EQ(record->ded.marks[129], 7);
    // An areas field of 0 parses with areasOpen false.
    EXPECT_FALSE(ParseBmsBridgeRecord(Record(5, 0))->areasOpen);
}

TEST(BmsBridgeRecord, RejectsWhatTheBridgeDidNotWriteWhole) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"wrong magic", 0, 'X'},
        {"other version", VBMS_OFFSET_VERSION, 2},
        {"torn: tail sequence differs", VBMS_OFFSET_SEQUENCE_TAIL, 9},
        {"areas neither 0 nor 1", VBMS_OFFSET_AREAS, 2},
    };
    for (const Case& c : cases) {
        auto bytes = Record(1, 1);
        // Each case spoils one byte of an otherwise valid record. A tail sequence of 9 against a
        // head of 1 stands for a record read while being written.
        bytes[c.offset] = c.value;
        EXPECT_FALSE(ParseBmsBridgeRecord(bytes)) << c.what;
    }
    const auto bytes = Record(1, 1);
    // The size must be exactly VBMS_RECORD_SIZE: one byte short or one byte over is refused.
    EXPECT_FALSE(ParseBmsBridgeRecord(std::span(bytes).first(VBMS_RECORD_SIZE - 1))) << "short";
    std::array<std::uint8_t, VBMS_RECORD_SIZE + 1> longer{};
    std::copy(bytes.begin(), bytes.end(), longer.begin());
    EXPECT_FALSE(ParseBmsBridgeRecord(longer)) << "long";
}

} // namespace
} // namespace vantrel
