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

// The steps of a report, shared by the window's export and by rcpreport.

// Throws ReportFailure when the template is not there.
void requireTemplate(const std::string& templateFile);
// Makes the report folder when it is missing; throws ReportFailure when that fails.
void prepareReportFolder(const std::string& folder);
// Creates an empty file, only when no file of that name exists yet; 0 or the error number.
int createNewFile(const std::string& path);
// Opens the template in the office and types the record's report fields at their bookmarks.
void typeReport(OfficeAutomation& office, const std::string& templateFile,
                const TestRecord& record);
// Saves the typed report over the empty file claimed for it and checks what was written.
void saveReport(OfficeAutomation& office, const std::string& report);

// Types the record into the template beside the program and saves the result as a new report in
// the report folder beside it, which is created when missing; returns the report's path. Paths
// are UTF-8. Throws ReportFailure or OfficeFailure when a step fails: the office is ended by
// then and no report is left behind. An existing report is never written over.
std::string writeReport(const TestRecord& record, const std::string& programFolder,
                        const OfficeStarter& startOffice, const Clock& now = currentLocalTime);

}  // namespace velmora
