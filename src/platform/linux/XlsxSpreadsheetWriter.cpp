#include "platform/linux/XlsxSpreadsheetWriter.h"

#include "core/files/AtomicFile.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {

bool WriteCells(lxw_worksheet* sheet, lxw_row_t row, const std::vector<std::string>& cells, lxw_format* text) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > LXW_COL_MAX) return false;
        if (worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), cells[c].c_str(), text) != LXW_NO_ERROR)
            return false;
    }
    return true;
}

bool WriteWorkbook(const std::string& file, const TextTable& table) {
    lxw_workbook* book = workbook_new(file.c_str());
    if (book == nullptr) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "result");
    lxw_format* text = workbook_add_format(book);
    bool ok = sheet != nullptr && text != nullptr;
    if (ok) {
        format_set_num_format(text, "@");
        if (!table.titles.empty())
            worksheet_set_column(sheet, 0, static_cast<lxw_col_t>(table.titles.size() - 1), 16, text);
        ok = table.rows.size() < LXW_ROW_MAX && WriteCells(sheet, 0, table.titles, text);
        for (std::size_t r = 0; ok && r < table.rows.size(); ++r)
            ok = WriteCells(sheet, static_cast<lxw_row_t>(r + 1), table.rows[r], text);
    }
    // Closing writes the file; it also frees the workbook when the sheet failed.
    return workbook_close(book) == LXW_NO_ERROR && ok;
}

} // namespace

bool XlsxSpreadsheetWriter::WriteSheet(const fs::path& path, const TextTable& table) {
    if (path.empty()) return false;
    // The library writes only to a named file: the workbook is built in a private temporary
    // file, and its bytes then replace the target as every file the program writes does.
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) return false;
    std::string temp = (folder / "vantrel-sheet.XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    std::string bytes;
    const bool built = WriteWorkbook(temp, table) && ReadWholeFile(temp, bytes);
    fs::remove(temp, ec);
    return built && WriteFileAtomically(path, bytes);
}

} // namespace vantrel
