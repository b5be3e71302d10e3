/*
 * Defines the record table's columns and turns a shown row into cells for a table file. Each row
 * starts as its shown texts. When the record decoded and the row has every column, the time cell
 * and the seven measurement cells from frequency to capacitance also get a typed value.
 * Fixed-point integers become doubles that keep their count of decimals.
 */
#include "archive_window/record_table.h"

#include "archive/archived_record.h"

namespace velmora {
namespace {

// Indices into recordTableColumns(); frequencyColumn through capacitanceColumn is the run of
// measurement columns.
enum ColumnIndex { timeColumn = 1, frequencyColumn = 4, capacitanceColumn = 10 };

// Example: 5012 units with 2 decimals give 50.12, shown with 2 decimals.
TableNumber scaled(qint64 units, int decimals) {
    double divisor = 1;
    for (int d = 0; d < decimals; ++d) {
        divisor *= 10;
    }
    return {static_cast<double>(units) / divisor, decimals};
}

// The time the record's texts give (YYYYMMDDhhmmss), when the calendar and a spreadsheet know it.
std::optional<TableDateTime> calendarTime(qint64 stamp) {
    // pair(scale) takes two decimal digits: scale 100 gives the minutes and scale 1 the seconds.
    // The digits above the tenth are the year.
    const auto pair = [stamp](qint64 scale) { return static_cast<int>(stamp / scale % 100); };
    const QDate date(static_cast<int>(stamp / 10000000000), pair(100000000), pair(1000000));
    const QTime time(pair(10000), pair(100), pair(1));
    // Workbooks count their days from 1900 and end with 9999.
    if (!date.isValid() || !time.isValid() || date.year() < 1900 || date.year() > 9999) {
        return std::nullopt;
    }
    return TableDateTime{date, time};
}

}  // namespace

const std::array<TableColumn, recordTableColumnCount>& recordTableColumns() {
    static const std::array<TableColumn, recordTableColumnCount> columns = {{
        {"记录编号", ""},
        {"时间标签", ""},
        {"试验方式", ""},
        {"试验情况", ""},
        {"谐振频率", "Hz"},
        {"低压输出", "V"},
        {"试验电压", "kV"},
        {"低压电流", "A"},
        {"耐压时间", "s"},
        {"电路电感", "H"},
        {"电路电容", "μF"},
        {"来源备份", ""},
        {"试品", ""},
        {"判定", ""},
    }};
    return columns;
}

std::vector<TableCell> recordTableRow(const QStringList& shownTexts,
                                      const std::optional<TestRecord>& record) {
    std::vector<TableCell> cells;
    for (const QString& text : shownTexts) {
        cells.push_back({text.toStdString(), {}});
    }
    // A row of another width, or a record that did not decode, stays all text, so no value can
    // land in a wrong column.
    if (!record || cells.size() != recordTableColumnCount) {
        return cells;
    }
    const TypedFields f = typedFields(*record);
    if (const std::optional<TableDateTime> time = calendarTime(f.testTime)) {
        cells[timeColumn].value = *time;
    }
    // In the order of the columns from the frequency to the capacitance.
    const TableNumber numbers[] = {scaled(f.frequency, 2),   scaled(f.lvOutput, 0),
                                   scaled(f.testVoltage, 2), scaled(f.lvCurrent, 1),
                                   scaled(f.holdSeconds, 0), scaled(f.inductance, 1),
                                   scaled(f.capacitance, 1)};
    static_assert(std::size(numbers) == capacitanceColumn - frequencyColumn + 1);
    for (int c = frequencyColumn; c <= capacitanceColumn; ++c) {
        cells[static_cast<std::size_t>(c)].value = numbers[c - frequencyColumn];
    }
    return cells;
}

}  // namespace velmora
