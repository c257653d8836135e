#pragma once
#include "core/base/TextTable.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

// Titles and rows, cells joined by a tab, every line ended by CR LF (UTF-8).
std::string TableAsClipboardText(const TextTable& table);

// One cell of a CSV line: as it is, or quoted with its quotes doubled when it holds the
// separator, a quote or a line break (so that no cell can shift or split the columns).
std::string CsvCell(std::string_view cell, char separator);

// The CSV file's bytes: UTF-16 little-endian with a byte-order mark, lines ended by CR LF.
// Line breaks inside a quoted cell stay as they are.
std::string TableAsCsv(const TextTable& table, char separator);

// Writes the CSV file atomically; false (file untouched) when it cannot be written.
bool SaveTableAsCsv(const std::filesystem::path& path, const TextTable& table, char separator);

// UTF-8 to UTF-16 little-endian bytes; a malformed sequence becomes U+FFFD.
std::string Utf16LeFromUtf8(std::string_view text);

} // namespace vantrel
