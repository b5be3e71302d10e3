#pragma once

#include <functional>
#include <memory>
#include <string>

#include "local_time.h"
#include "office_automation.h"
#include "report_failure.h"
#include "test_record.h"

namespace velmora {

using OfficeStarter = std::function<std::unique_ptr<OfficeAutomation>()>;
using Clock = std::function<LocalTime()>;

// Types the record into the template beside the program and saves the result as a new report in
// the report folder beside it, which is created when missing; returns the report's path. The
// template and the folder are checked before the office starts, and the report counts only once
// it is verified and on the disk. Paths are UTF-8. Throws ReportFailure or OfficeFailure when a
// step fails: the office is ended by then and no report is left behind. An existing report is
// never written over.
std::string writeReport(const TestRecord& record, const std::string& programFolder,
                        const OfficeStarter& startOffice, const Clock& now = currentLocalTime);

}  // namespace velmora
