#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

// A number as a spreadsheet stores it, shown with a fixed count of decimals.
struct TableNumber {
    double value = 0;
    int decimals = 0;
};

// A time of the calendar; both parts valid.
struct TableDateTime {
    QDate date;
    QTime time;
};

// One cell: the text as the window shows it, which CSV keeps, and the value that a workbook
// stores instead when the text stands for one. A text that a spreadsheet would run as a formula
// is written with a leading ' (inertCellText), in CSV and in a workbook alike.
struct TableCell {
    std::string text;
    std::variant<std::monostate, TableNumber, TableDateTime> value;
};

// A column: its name, and the unit of its numbers, which a workbook's header adds to the name
// ("谐振频率(Hz)"), as its cells hold the bare numbers.
struct TableColumn {
    std::string name;
    std::string unit;
};

// A table written row by row for a spreadsheet, so that no table is ever held whole. Every
// failure throws OperatorFailure; a table not finished leaves no file.
class TableFile {
  public:
    virtual ~TableFile() = default;
    // The first row, before any other.
    virtual void header(const std::vector<TableColumn>& columns) = 0;
    virtual void row(const std::vector<TableCell>& cells) = 0;
    // Completes the file; until then it lies under a temporary name.
    virtual void finish() = 0;
};

// CSV, UTF-8 with a byte-order mark (so that a spreadsheet reads the Chinese texts), RFC 4180:
// the column names and every cell's text.
std::unique_ptr<TableFile> csvTableFile(const QString& path);
// An .xlsx workbook of one sheet: numbers, dates and times as such, texts as texts.
std::unique_ptr<TableFile> xlsxTableFile(const QString& path);
// By the file's extension: .xlsx, else CSV.
std::unique_ptr<TableFile> tableFileFor(const QString& path);

}  // namespace velmora
