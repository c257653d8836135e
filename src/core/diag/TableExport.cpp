/*
 * Turns a text table into tab-separated clipboard text or a UTF-16 CSV file. Both paths build each
 * line with AppendLine, which quotes cells through CsvCell only when given a CSV separator. The
 * CSV text is then re-encoded from UTF-8 by walking code points with NextCodePoint and writing
 * each as one or two 16-bit units behind a byte-order mark. SaveTableAsCsv resolves symbolic links
 * before handing the bytes to WriteFileAtomically.
 */
#include "core/diag/TableExport.h"

#include "core/files/AtomicFile.h"

namespace vantrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`, advancing it; malformed input yields U+FFFD for one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // Bytes are read as unsigned so that lead and continuation values compare correctly against
    // 0x80 and the masks.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte decides the length and payload bits; a continuation byte (10xxxxxx) or 0xF8
    // and above leaves length 0.
    if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; minimum = 0x10000; }
    // A bad lead byte, or a sequence cut off at the end, consumes one byte, so decoding resumes on
    // the next byte.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // A non-continuation byte inside the sequence consumes only the lead byte, so that byte is
        // decoded afresh as a new start.
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, values above U+10FFFF and surrogate halves are rejected; C0 80 decodes to 0,
    // below the minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

// Low byte first, as little-endian requires; callers pass values below 0x10000.
void AppendUnit(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

void AppendLine(std::string& out, const std::vector<std::string>& cells, std::string_view separator,
                std::string_view lineEnd, char csvSeparator) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out += separator;
        // A csvSeparator of 0 means plain cells, as for the clipboard.
        out += csvSeparator != 0 ? CsvCell(cells[c], csvSeparator) : cells[c];
    }
    out += lineEnd;
}

} // namespace

std::string TableAsClipboardText(const TextTable& table) {
    std::string text;
    AppendLine(text, table.titles, "\t", "\r\n", 0);
    for (const auto& row : table.rows) AppendLine(text, row, "\t", "\r\n", 0);
    return text;
}

std::string CsvCell(std::string_view cell, char separator) {
    if (cell.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string_view::npos) return std::string(cell);
    std::string out = "\"";
    for (char c : cell) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string Utf16LeFromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving units D83D and DE00.
        if (cp >= 0x10000) {
            AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
            AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    return out;
}

std::string TableAsCsv(const TextTable& table, char separator) {
    std::string text;
    const std::string sep(1, separator);
    AppendLine(text, table.titles, sep, "\r\n", separator);
    for (const auto& row : table.rows) AppendLine(text, row, sep, "\r\n", separator);
    // FF FE is the UTF-16LE byte-order mark.
    return "\xFF\xFE" + Utf16LeFromUtf8(text);
}

bool SaveTableAsCsv(const std::filesystem::path& path, const TextTable& table, char separator) {
    // A symbolic link is written through: the file it points at gets the new contents.
    std::filesystem::path target = path;
    std::error_code ec;
    // At most 16 hops, so a loop of links ends; after a read error the last resolved path is used.
    // A relative link is taken from its own folder.
    for (int hops = 0; hops < 16 && std::filesystem::is_symlink(target, ec); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return WriteFileAtomically(target, TableAsCsv(table, separator));
}

} // namespace vantrel
