#pragma once

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "record/test_record.h"
#include "table/table_export.h"

namespace velmora {

inline constexpr int recordTableColumnCount = 12;

// The window's columns, which its tables take: the detail window's eleven captions without
// their colons, and the backup file; each number's unit beside its caption.
const std::array<TableColumn, recordTableColumnCount>& recordTableColumns();

// A row of the table as the window shows it, its texts, made a row of a table file: the
// measurements as numbers with the decimals shown, the test's time as a time of the calendar
// when it is one (the test set checks no calendar), the rest as texts. A record whose bytes no
// longer decode keeps its texts alone.
std::vector<TableCell> recordTableRow(const QStringList& shownTexts,
                                      const std::optional<TestRecord>& record);

}  // namespace velmora
