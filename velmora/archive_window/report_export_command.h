#pragma once

#include <vector>

#include "archive_window/failure_notice.h"
#include "office/office_automation.h"
#include "record/test_record.h"
#include "report/report_locations.h"

namespace velmora {

class ProgressBox;

// Writes a report of each record into the report folder in one office session, a step of
// `progress` a record; a cancel leaves out the report in progress and the rest. Gives the
// notice that tells what was written and what failed.
FailureNotice exportRecordReports(const std::vector<TestRecord>& records,
                                  const ReportLocations& reports, const OfficeStarter& startOffice,
                                  ProgressBox& progress);

}  // namespace velmora
