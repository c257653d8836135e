#include "platform/linux/XlsxSpreadsheetWriter.h"

#include "TestSupport.h"
#include "platform/linux/CommandRunner.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>

namespace vantrel {
namespace {

// Debian's interpreter, with the python3-openpyxl package the dependency script installs.
constexpr const char* kPython = "/usr/bin/python3";

// Texts a sheet could turn into something else: numbers with leading zeros, apostrophes,
// commas, a formula, a date, line breaks, symbols beyond ASCII.
const TextTable kTable = {
    {"No.", "Name", "Value", "Value (Hexa)"},
    {
        {"0001", "INS_LAT_Scratchpad", "N 43o06.2'", "0x4E"},
        {"0002", "it's", "'quoted'", ""},
        {"0003", "comma", "1,5", ""},
        {"0004", "formula", "=1+1", ""},
        {"0005", "date", "2024-01-02", ""},
        {"0006", "    lines", "x\ny", ""},
        {"0007", "symbols", "\xC2\xB0 \xD1\x8F", ""},
    },
};

// openpyxl reads the workbook back: sheet names, then each row's cells (type and text), with
// 0x1F between cells and 0x1E between rows.
std::string ReadBack(const std::filesystem::path& path) {
    const std::string script =
        "import openpyxl, sys\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "sheet = book['result']\n"
        "rows = ['|'.join(book.sheetnames)]\n"
        "for row in sheet.iter_rows():\n"
        "    rows.append('\\x1f'.join(('' if c.value is None else c.data_type + str(c.value)) for c in row))\n"
        "sys.stdout.buffer.write('\\x1e'.join(rows).encode('utf-8'))\n";
    auto result = linux_platform::RunCommand({kPython, "-c", script, path.string()});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

std::string Expected(const TextTable& table) {
    std::string out = "result";
    auto line = [&](const std::vector<std::string>& cells) {
        out += '\x1e';
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) out += '\x1f';
            if (!cells[c].empty()) out += "s" + cells[c];  // every filled cell is a string
        }
    };
    line(table.titles);
    for (const auto& row : table.rows) line(row);
    return out;
}

TEST(XlsxSpreadsheetWriter, TheSheetResultHoldsEveryTextUnchanged) {
    test::TempDir dir;
    const auto path = dir.path() / "list.xlsx";
    XlsxSpreadsheetWriter writer;
    ASSERT_TRUE(writer.WriteSheet(path, kTable));
    EXPECT_EQ(ReadBack(path), Expected(kTable));

    // Saving again replaces the file whole, and no temporary file stays behind.
    const TextTable smaller = {{"No."}, {{"0001"}}};
    ASSERT_TRUE(writer.WriteSheet(path, smaller));
    EXPECT_EQ(ReadBack(path), Expected(smaller));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(XlsxSpreadsheetWriter, ASymbolicLinkIsWrittenThroughToItsTarget) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    std::filesystem::create_symlink("real/target.xlsx", dir.path() / "link.xlsx");
    XlsxSpreadsheetWriter writer;
    ASSERT_TRUE(writer.WriteSheet(dir.path() / "link.xlsx", kTable));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.xlsx"));
    EXPECT_EQ(ReadBack(dir.path() / "real" / "target.xlsx"), Expected(kTable));
}

TEST(XlsxSpreadsheetWriter, AnUnwritableFolderFailsWithoutLeavingFiles) {
    test::TempDir dir;
    XlsxSpreadsheetWriter writer;
    EXPECT_FALSE(writer.WriteSheet(dir.path() / "missing" / "list.xlsx", kTable));
    EXPECT_FALSE(writer.WriteSheet({}, kTable));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

} // namespace
} // namespace vantrel
