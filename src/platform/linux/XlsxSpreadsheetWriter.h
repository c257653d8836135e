#pragma once
#include "core/platform/SpreadsheetWriter.h"

namespace vantrel {

// Writes .xlsx files with libxlsxwriter: sheet "result", every column formatted as text and
// every cell written as a string, so that numbers, dates and formulas-to-be stay as typed.
class XlsxSpreadsheetWriter final : public SpreadsheetWriter {
public:
    bool WriteSheet(const std::filesystem::path& path, const TextTable& table) override;
};

} // namespace vantrel
