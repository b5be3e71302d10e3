#include "report/report_session.h"

#include <filesystem>
#include <fstream>

#include "record/record_texts.h"
#include "report/new_file.h"
#include "report/report_failure.h"
#include "report/report_verification.h"
#include "report/report_writer.h"

namespace velmora {
namespace {

// A PDF file that was cut short lacks its trailer's end mark.
void checkPdf(const std::string& path) {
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
        throw ReportFailure("保存的 PDF 报告不完整（磁盘可能已满）：" + path);
    }
}

// The files of one report, claimed under the first name of the record's test that is free for
// all of them, and removed again unless the report is finished.
class ClaimedFiles {
  public:
    ClaimedFiles(const std::string& folder, const std::string& name, bool pdf)
        : paths_(claimNewFiles(
              folder, name,
              pdf ? std::vector<std::string>{".doc", ".pdf"} : std::vector<std::string>{".doc"})) {}
    ~ClaimedFiles() {
        if (!finished_) {
            removeAll();
        }
    }
    ClaimedFiles(const ClaimedFiles&) = delete;
    ClaimedFiles& operator=(const ClaimedFiles&) = delete;

    const std::string& doc() const { return paths_.front(); }
    const std::string& pdf() const { return paths_.back(); }
    const std::vector<std::string>& all() const { return paths_; }
    void finish() { finished_ = true; }

  private:
    void removeAll() {
        for (const std::string& path : paths_) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        paths_.clear();
    }

    std::vector<std::string> paths_;
    bool finished_ = false;
};

}  // namespace

std::string testReportName(const TestRecord& r) {
    using C = Column;
    std::string year = r[C::year];
    if (year.size() < 4) {
        year.insert(0, 4 - year.size(), '0');
    }
    return year + r[C::month] + r[C::day] + "-" + r[C::hour] + r[C::minute] + r[C::second] + "-" +
           testNumberText(r);
}

ReportSession::ReportSession(std::string templateFile, std::string folder,
                             OfficeStarter startOffice, bool pdf, std::function<void()> checkpoint)
    : templateFile_(std::move(templateFile)),
      folder_(std::move(folder)),
      startOffice_(std::move(startOffice)),
      pdf_(pdf),
      checkpoint_(std::move(checkpoint)) {}

ReportSession::~ReportSession() = default;

void ReportSession::startOffice() {
    office_ = startOffice_();
}

std::vector<std::string> ReportSession::write(const TestRecord& record) {
    checkpoint();
    if (!office_) {
        startOffice();
        checkpoint();
    } else if (documentOpen_) {
        office_->closeDocuments();
    }
    documentOpen_ = true;
    typeReport(*office_, templateFile_, record);
    checkpoint();
    ClaimedFiles files(folder_, testReportName(record), pdf_);
    office_->saveFirstDocumentAs(files.doc());
    verifyReport(files.doc());
    checkpoint();
    if (pdf_) {
        office_->saveFirstDocumentAsPdf(files.pdf());
        checkPdf(files.pdf());
        checkpoint();
    }
    files.finish();
    return files.all();
}

void ReportSession::dropOffice() {
    office_.reset();
    documentOpen_ = false;
}

void ReportSession::end() {
    if (office_) {
        try {
            office_->quit();
        } catch (const OfficeFailure&) {
            // Destroying the instance below ends it all the same.
        }
        office_.reset();
    }
}

void ReportSession::checkpoint() const {
    if (checkpoint_) {
        checkpoint_();
    }
}

}  // namespace velmora
