#pragma once
#include "core/base/TextTable.h"

#include <filesystem>

namespace vantrel {

// Writes a table as a spreadsheet file: one sheet "result", one text column per table column,
// the titles in the first row and every cell text unchanged. The file is replaced whole or
// left as it was; false on failure.
class SpreadsheetWriter {
public:
    virtual ~SpreadsheetWriter() = default;
    virtual bool WriteSheet(const std::filesystem::path& path, const TextTable& table) = 0;
};

} // namespace vantrel
