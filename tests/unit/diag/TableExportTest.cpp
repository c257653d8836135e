/*
 * Tests the table exports: clipboard text with tabs and CR LF, the quoting of single CSV cells,
 * and CSV text and files encoded as UTF-16 little-endian with a byte order mark. Saved files are
 * read back by Python's csv module for both separators, and the cells must come back unchanged. A
 * save into a folder that does not exist fails without creating it.
 */
#include "core/diag/TableExport.h"

#include "TestSupport.h"
#include "platform/linux/CommandRunner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Debian's interpreter, with the python3-openpyxl package the dependency script installs.
constexpr const char* kPython = "/usr/bin/python3";

// Cells that would shift or split columns if written bare, beside cells that must stay bare.
const TextTable kAwkward = {
    {"No.", "Name", "Value", "Value (Hexa)", "Value Count", "Separator"},
    {
        {"0001", "INS_LAT_Scratchpad", "N 43o06.2'", "0x4E", "1", ""},
        {"0002", "comma", "1,5", "", "0", ""},
        {"0003", "tab", "a\tb", "", "0", ""},
        {"0004", "quote", "say \"hi\"", "", "0", ""},
        {"0005", "two lines", "x\ny", "0x780A79", "2", "1100000000000000"},
        {"0006", "    nested", "\xC2\xB0 \xD1\x8F", "", "1", ""},
        {"0007", "spaces", "  1 ", "", "1", ""},
    },
};

// Expected bytes are built with the low byte first for each UTF-16 unit, so a character outside
// the basic plane yields two surrogate units.
std::string Utf16(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST(TableExport, ClipboardTextIsTabSeparatedWithCrLfAndTitlesFirst) {
    const TextTable table = {{"No.", "Name"}, {{"0001", "A"}, {"0002", "B,C"}}};
    EXPECT_EQ(TableAsClipboardText(table), "No.\tName\r\n0001\tA\r\n0002\tB,C\r\n");
    // A table with no rows gives just the title line.
    EXPECT_EQ(TableAsClipboardText({{"No.", "Name"}, {}}), "No.\tName\r\n") << "no rows: the title line alone";
}

TEST(TableExport, CellsAreQuotedOnlyWhenTheyWouldBreakTheLine) {
    struct Case {
        std::string cell;
        char separator;
        std::string written;
    };
    // A cell is quoted when it holds the chosen separator, a double quote, CR or LF, and inner
    // quotes are doubled. A tab stays bare under a comma separator, a comma stays bare under tabs,
    // and spaces, apostrophes and the empty cell are never quoted.
    const std::vector<Case> cases = {
        {"plain", ',', "plain"},     {"a,b", ',', "\"a,b\""},     {"a,b", '\t', "a,b"},
        {"a\tb", '\t', "\"a\tb\""}, {"a\tb", ',', "a\tb"},        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"x\ny", '\t', "\"x\ny\""}, {"x\ry", ',', "\"x\ry\""},    {"it's", ',', "it's"},
        {"", ',', ""},              {"  1 ", ',', "  1 "},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvCell(c.cell, c.separator), c.written) << c.cell;
}

TEST(TableExport, CsvIsUtf16LeWithBomAndCrLf) {
    const TextTable table = {{"A", "B"}, {{"1", "\xC2\xB0"}, {"\xF0\x9F\x98\x80", "x"}}};
    EXPECT_EQ(TableAsCsv(table, ','), "\xFF\xFE" + Utf16(u"A,B\r\n1,\u00B0\r\n\U0001F600,x\r\n"));
    // The invalid byte 0xFF becomes U+FFFD, and each byte of the sequence cut off at the end
    // becomes one U+FFFD.
    EXPECT_EQ(Utf16LeFromUtf8("a\xFF" "b\xE2\x82"), Utf16(u"a\uFFFDb\uFFFD\uFFFD"));
}

// Python's csv module stands in for a spreadsheet program reading the file back; it prints the
// cells it read joined by 0x1F, rows joined by 0x1E.
std::string ReadBackWithPython(const std::filesystem::path& path, char separator) {
    // The 'utf-16' encoding consumes the byte order mark, and newline='' leaves CR LF inside
    // quoted cells to the csv reader.
    const std::string script =
        "import csv, sys\n"
        "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
        "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows).encode('utf-8'))\n";
    // The separator goes to the script as a one-character argument.
    auto result = linux_platform::RunCommand({kPython, "-c", script, path.string(), std::string(1, separator)});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// Builds the same 0x1F- and 0x1E-joined form straight from the table, titles first, for comparison
// with the read-back output.
std::string Joined(const TextTable& table) {
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) out += (c ? "\x1f" : "") + cells[c];
    };
    line(table.titles);
    for (const auto& row : table.rows) {
        out += '\x1e';
        line(row);
    }
    return out;
}

TEST(TableExport, CsvFilesReadBackUnchangedForBothSeparators) {
    test::TempDir dir;
    for (char separator : {',', '\t'}) {
        const auto path = dir.path() / (separator == ',' ? "comma.csv" : "tab.csv");
        ASSERT_TRUE(SaveTableAsCsv(path, kAwkward, separator));
        EXPECT_EQ(ReadBackWithPython(path, separator), Joined(kAwkward)) << "separator " << int(separator);
    }
}

TEST(TableExport, AnUnwritableCsvPathFailsAndLeavesNothing) {
    test::TempDir dir;
    EXPECT_FALSE(SaveTableAsCsv(dir.path() / "missing" / "out.csv", kAwkward, ','));
    // The missing folder is not created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

} // namespace
} // namespace vantrel
