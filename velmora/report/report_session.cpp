/*
 * Writes one report per test record through an office instance, checks the saved files and hands
 * them to publishReport, which gives them their names in the report folder. Before each report,
 * write ends an office that has done its share, starts one when none runs, and from the second
 * report on closes the last one's document. It then fills the template, checks the saved Word file
 * and PDF, and publishes them. An InProgress guard notes the saved files for the whole of write
 * and clears the note on return or throw. The checkpoint callback runs between these steps and may
 * throw to leave the report out.
 */
#include "report/report_session.h"

#include <fstream>
#include <optional>

#include "record/record_texts.h"
#include "report/report_publication.h"
#include "report/report_writer.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// A PDF file that was cut short lacks its trailer's end mark.
void checkPdf(const std::string& path, const std::string& saveFolder, const std::string& folder) {
    // The first five bytes and up to the last 1024 are read: a 300-byte file gives a tail of all
    // 300 bytes from offset 0. A file of fewer than five bytes fails its first read, so `file`
    // tests false and it is refused.
    std::ifstream file(path, std::ios::binary);
    std::string start(5, '\0');
    file.read(start.data(), 5);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    const std::streamoff tailSize = std::min<std::streamoff>(size, 1024);
    std::string tail(static_cast<std::size_t>(std::max<std::streamoff>(tailSize, 0)), '\0');
    file.seekg(size - tailSize);
    file.read(tail.data(), tailSize);
    if (!file || start != "%PDF-" || tail.find("%%EOF") == std::string::npos) {
        // A save folder short of room throws the disk-full failure here instead, so the operator
        // is told the likely cause.
        requireRoomToSave(saveFolder);
        throw OperatorFailure("保存的 PDF 报告不完整（磁盘可能已满）：" + folder);
    }
}

// Notes the files of the report being written for a second signal to remove, for as long as the
// report is in progress.
class InProgress {
  public:
    // Lives for the whole of write, so the note is cleared on a return and on any throw alike.
    InProgress(FilesInProgress* files, const std::vector<std::string>& saved) : files_(files) {
        if (files_ != nullptr) {
            files_->note(saved);
        }
    }
    ~InProgress() {
        if (files_ != nullptr) {
            files_->clear();
        }
    }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

  private:
    FilesInProgress* files_;
};

}  // namespace

std::string testReportName(const TestRecord& r) {
    using C = Column;
    std::string year = r[C::year];
    // A short year is padded with leading zeros: "11" becomes "0011".
    if (year.size() < 4) {
        year.insert(0, 4 - year.size(), '0');
    }
    return year + r[C::month] + r[C::day] + "-" + r[C::hour] + r[C::minute] + r[C::second] + "-" +
           testNumberText(r);
}

ReportSession::ReportSession(std::string templateFile, std::string folder,
                             OfficeStarter startOffice, bool pdf, std::function<void()> checkpoint,
                             FilesInProgress* filesInProgress, OfficeRecycling recycling)
    : templateFile_(std::move(templateFile)),
      folder_(std::move(folder)),
      startOffice_(std::move(startOffice)),
      pdf_(pdf),
      checkpoint_(std::move(checkpoint)),
      filesInProgress_(filesInProgress),
      recycling_(recycling) {}

ReportSession::~ReportSession() = default;

void ReportSession::startOffice() {
    office_ = startOffice_();
    // Reset so that recycleOffice never ends an office that has written nothing yet.
    reportsInOffice_ = 0;
}

std::vector<std::string> ReportSession::write(const TestRecord& record) {
    checkpoint();
    recycleOffice();
    if (!office_) {
        startOffice();
        checkpoint();
    } else if (reportsInOffice_ > 0) {
        // Only from the second report in this office on; a new office has no document of ours
        // open.
        office_->closeDocuments();
    }
    // Counted before the report is filled, so a report that fails still counts toward
    // reportsPerOffice.
    ++reportsInOffice_;
    const std::string saveFolder = office_->saveFolder();
    std::vector<std::string> saved{savedFileIn(*office_, "report.doc")};
    if (pdf_) {
        saved.push_back(savedFileIn(*office_, "report.pdf"));
    }
    const InProgress inProgress(filesInProgress_, saved);
    requireRoomToSave(saveFolder);
    // Without PDF the office gets an empty PDF path.
    fillReport(*office_, templateFile_, record, saved.front(), pdf_ ? saved.back() : "");
    checkSavedReport(saved.front(), saveFolder, folder_);
    if (pdf_) {
        checkPdf(saved.back(), saveFolder, folder_);
    }
    // The last point at which the session may be ended; publishing itself is never interrupted by
    // a checkpoint.
    checkpoint();
    return publishReport(
        saved, folder_, testReportName(record),
        pdf_ ? std::vector<std::string>{".doc", ".pdf"} : std::vector<std::string>{".doc"},
        filesInProgress_);
}

void ReportSession::recycleOffice() {
    // An office that has written nothing yet is never ended: a word processor that starts above
    // the limit would otherwise be started again for every report.
    if (!office_ || reportsInOffice_ == 0) {
        return;
    }
    const std::optional<std::uint64_t> memory = office_->residentMemory();
    // With the default 360 MiB limit, an office that tells 370 MiB is ended after even one report.
    // Only when its memory cannot be told does the count decide: 500 reports by default.
    if (memory ? *memory > recycling_.memoryAbove
               : reportsInOffice_ >= recycling_.reportsPerOffice) {
        end();
    }
}

void ReportSession::dropOffice() {
    office_.reset();
}

void ReportSession::end() {
    if (office_) {
        try {
            office_->quit();
        } catch (const OfficeFailure&) {
            // Destroying the instance below ends it all the same.
        }
        // Reached after a failed quit too, so office_ is always empty afterwards.
        office_.reset();
    }
}

void ReportSession::checkpoint() const {
    if (checkpoint_) {
        checkpoint_();
    }
}

}  // namespace velmora
