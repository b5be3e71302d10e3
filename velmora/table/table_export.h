#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A table of texts written row by row for a spreadsheet, so that no table is ever held whole.
// Every failure throws OperatorFailure; a table not finished leaves no file.
class TableFile {
  public:
    virtual ~TableFile() = default;
    virtual void row(const std::vector<std::string>& texts) = 0;
    // Completes the file; until then it lies under a temporary name.
    virtual void finish() = 0;
};

// CSV, UTF-8 with a byte-order mark (so that a spreadsheet reads the Chinese texts), RFC 4180.
std::unique_ptr<TableFile> csvTableFile(const QString& path);
// An .xlsx workbook of one sheet.
std::unique_ptr<TableFile> xlsxTableFile(const QString& path);
// By the file's extension: .xlsx, else CSV.
std::unique_ptr<TableFile> tableFileFor(const QString& path);

}  // namespace velmora
