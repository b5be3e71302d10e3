#pragma once

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "record/test_record.h"
#include "table/table_export.h"

namespace velmora {

inline constexpr int recordTableColumnCount = 14;
// The columns after the detail window's eleven.
enum RecordTableColumn { backupColumn = 11, objectColumn, verdictColumn };

// The window's columns, which its tables take: the detail window's eleven captions without
// their colons, the backup file, the test object and the verdict; each number's unit beside its
// caption. The object and the verdict come last, as in rcparchive's lists.
const std::array<TableColumn, recordTableColumnCount>& recordTableColumns();

// A row of the table as the window shows it, its texts, made a row of a table file: the
// measurements as numbers with the decimals shown, the test's time as a time of the calendar
// when it is one (the test set checks no calendar), the rest as texts. A record whose bytes no
// longer decode keeps its texts alone.
std::vector<TableCell> recordTableRow(const QStringList& shownTexts,
                                      const std::optional<TestRecord>& record);

}  // namespace velmora
