#pragma once

#include <cstdint>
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

// When a session ends its office and starts a new one before the next report. An office may keep
// some memory of every document it loaded, which over a full backup's 3200 reports could pass
// what a PC spares it; a new office starts from the same kept profile, so the restart costs only
// its start.
struct OfficeRecycling {
    // Its resident memory has passed this much: the next report's load stays under 400 MiB.
    std::uint64_t memoryAbove = std::uint64_t{360} << 20;
    // It has written this many reports: the bound of an office whose memory cannot be told. One
    // whose memory is told is left to write as many as stay under the limit.
    int reportsPerOffice = 500;
};

// Reports of many records typed in one office session, each named after its own test in one
// folder and never written over an existing file. The office saves into its own folder; the
// report folder gets the files only once they are checked. `checkpoint` runs between the
// office's steps and may throw to end the session early: the report in progress is then left
// out. The files of the report in progress are noted in `filesInProgress` when given. The
// office is ended and started anew between two reports as `recycling` says.
class ReportSession {
  public:
    ReportSession(std::string templateFile, std::string folder, OfficeStarter startOffice, bool pdf,
                  std::function<void()> checkpoint = {}, FilesInProgress* filesInProgress = nullptr,
                  OfficeRecycling recycling = {});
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
    // Ends an office that has done its share, keeping its profile for the next one.
    void recycleOffice();

    std::string templateFile_;
    std::string folder_;
    OfficeStarter startOffice_;
    bool pdf_;
    std::function<void()> checkpoint_;
    FilesInProgress* filesInProgress_;
    OfficeRecycling recycling_;
    std::unique_ptr<OfficeAutomation> office_;
    // Reports begun in the current office; from the second on, the last one's document is closed
    // first.
    int reportsInOffice_ = 0;
};

}  // namespace velmora
