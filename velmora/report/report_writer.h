#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "local_time.h"
#include "office_automation.h"
#include "test_record.h"

namespace velmora {

// A failure of the report's files (template, report folder), worded for the operator.
class ReportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using OfficeStarter = std::function<std::unique_ptr<OfficeAutomation>()>;
using Clock = std::function<LocalTime()>;

// Types the record into the template and saves the result as a new report in the report folder,
// which is created when missing; returns the report's path. Paths are UTF-8. Throws ReportFailure
// or OfficeFailure when a step fails: the office is ended by then and no report is left behind. An
// existing report is never written over.
std::string writeReport(const TestRecord& record, const std::string& templateFile,
                        const std::string& reportFolder, const OfficeStarter& startOffice,
                        const Clock& now = currentLocalTime);

}  // namespace velmora
