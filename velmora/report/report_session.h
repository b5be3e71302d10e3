#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "office/office_automation.h"
#include "record/test_record.h"
#include "report/files_in_progress.h"

namespace velmora {

// "YYYYMMDD-HHMMSS-<numberPart1>-<numberPart2>": a report named after its own test.
std::string testReportName(const TestRecord& record);

// Reports of many records typed in one office session, each named after its own test in one
// folder and never written over an existing file. The office saves into its own folder; the
// report folder gets the files only once they are checked. `checkpoint` runs between the
// office's steps and may throw to end the session early: the report in progress is then left
// out. The files of the report in progress are noted in `filesInProgress` when given.
class ReportSession {
  public:
    ReportSession(std::string templateFile, std::string folder, OfficeStarter startOffice, bool pdf,
                  std::function<void()> checkpoint = {},
                  FilesInProgress* filesInProgress = nullptr);
    ~ReportSession();
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;

    void startOffice();
    // Writes the report of one record, also as PDF when asked; its files' paths.
    std::vector<std::string> write(const TestRecord& record);
    // After a failure of the office nothing is known of its state: the next report starts a
    // new one.
    void dropOffice();
    // Ends the session; a failing quit loses no report, every one was saved and checked.
    void end();

  private:
    void checkpoint() const;

    std::string templateFile_;
    std::string folder_;
    OfficeStarter startOffice_;
    bool pdf_;
    std::function<void()> checkpoint_;
    FilesInProgress* filesInProgress_;
    std::unique_ptr<OfficeAutomation> office_;
    bool documentOpen_ = false;
};

}  // namespace velmora
