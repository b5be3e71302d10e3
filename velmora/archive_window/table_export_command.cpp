#include "archive_window/table_export_command.h"

#include <chrono>
#include <future>
#include <memory>

#include "archive_window/archive_model.h"
#include "archive_window/record_table.h"
#include "desktop/toolkit.h"
#include "system/operator_failure.h"
#include "table/table_export.h"

namespace velmora {
namespace {

constexpr int tableRowsBetweenEvents = 256;

}  // namespace

bool exportRecordTable(const QString& path, const std::vector<int>& rows, const ArchiveModel& model,
                       ProgressBox& progress) {
    const std::unique_ptr<TableFile> table = tableFileFor(path);
    const auto& columns = recordTableColumns();
    table->header({columns.begin(), columns.end()});
    const int total = static_cast<int>(rows.size());
    for (int done = 0; done < total; ++done) {
        // The window answers between pages of rows, however many there are.
        if (done % tableRowsBetweenEvents == 0 && !progress.advance(done)) {
            return false;
        }
        table->row(model.rowCells(rows[static_cast<std::size_t>(done)]));
    }
    if (!model.answered()) {
        throw OperatorFailure("无法读取试验记录档案，表格没有保存。");
    }
    if (!progress.advance(total)) {
        return false;
    }
    // A workbook is compressed as it is completed, for seconds with a million rows: the window
    // answers meanwhile. The completion cannot be stopped; a cancel then goes unanswered.
    TableFile& completed = *table;
    std::future<void> finishing =
        std::async(std::launch::async, [&completed] { completed.finish(); });
    while (finishing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
           progress.advance(total)) {
    }
    finishing.get();
    progress.advance(total + 1);
    return true;
}

}  // namespace velmora
