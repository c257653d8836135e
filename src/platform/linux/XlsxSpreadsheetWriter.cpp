#include "platform/linux/XlsxSpreadsheetWriter.h"

#include "platform/linux/PosixStorageSync.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vantrel {
namespace fs = std::filesystem;

namespace {

// A symbolic link is replaced through: the file it points at gets the new contents.
fs::path FinalTarget(const fs::path& path) {
    std::error_code ec;
    fs::path target = path;
    for (int hops = 0; hops < 16 && fs::is_symlink(target, ec); ++hops) {
        fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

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
    const fs::path target = FinalTarget(path);
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    std::error_code ec;
    if (!WriteWorkbook(temp, table) || !linux_platform::SyncFile(temp)) {
        fs::remove(temp, ec);
        return false;
    }
    const auto status = fs::status(target, ec);
    fs::permissions(temp, !ec && fs::exists(status) ? status.permissions()
                                                    : fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
    ec.clear();
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

} // namespace vantrel
