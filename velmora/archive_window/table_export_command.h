#pragma once

#include <QString>

#include <vector>

namespace velmora {

class ArchiveModel;
class ProgressBox;

// Writes the model's `rows` as the table file `path` (CSV or a workbook, by its suffix), a step
// of `progress` a row and one more for completing the file. False when the operator cancelled,
// the file then left unwritten. Throws OperatorFailure when the file or the archive fails.
bool exportRecordTable(const QString& path, const std::vector<int>& rows, const ArchiveModel& model,
                       ProgressBox& progress);

}  // namespace velmora
