#pragma once

#include <functional>
#include <memory>
#include <string>

#include "office/office_automation.h"
#include "record/test_record.h"
#include "report/local_time.h"
#include "report/new_file.h"
#include "report/report_failure.h"

namespace velmora {

using Clock = std::function<LocalTime()>;

// The steps of a report, shared by the window's export and by rcpreport.

// Throws OperatorFailure when the template is not there, is no plain file (or link to one) or is
// no Word 97 document.
void requireTemplate(const std::string& templateFile);
// Makes the report folder when it is missing and proves it writable; throws OperatorFailure, for
// a folder reached through another user's symbolic link in a folder everyone may write to too.
void prepareReportFolder(const std::string& folder);
// Has the office type the record's report fields into the template at their bookmarks and save
// the result as a Word 97 file at wordPath, and as PDF at pdfPath when one is given.
void fillReport(OfficeAutomation& office, const std::string& templateFile, const TestRecord& record,
                const std::string& wordPath, const std::string& pdfPath = {});

// The path of a file of the given name in the office's save folder.
std::string savedFileIn(const OfficeAutomation& office, const std::string& name);
// Verifies a report the office saved; throws OperatorFailure naming the report folder, the one
// for a full disk when the save folder's disk is full.
void checkSavedReport(const std::string& savedFile, const std::string& saveFolder,
                      const std::string& reportFolder);

// Types the record into the template and saves the result as a new report in the report folder,
// which is created when missing; returns the report's path. The template and the folder are
// checked before the office starts. The office saves into its own folder; the report is
// verified there and only then flushed and given its name in the report folder. Paths are
// UTF-8. Throws OperatorFailure (an OfficeFailure for the office's own) when a step fails: the
// office is ended by then and no report is left behind. An existing report is never written
// over.
std::string writeReport(const TestRecord& record, const std::string& templateFile,
                        const std::string& reportFolder, const OfficeStarter& startOffice,
                        const Clock& now = currentLocalTime);

}  // namespace velmora
