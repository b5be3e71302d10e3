#include "report/report_writer.h"

#include <filesystem>

#include "report/report_fields.h"
#include "report/report_locations.h"
#include "report/report_path.h"
#include "report/report_verification.h"
#include "system/utf8_path.h"

namespace velmora {

void requireTemplate(const std::string& templateFile) {
    if (!std::filesystem::is_regular_file(fileSystemPath(templateFile))) {
        throw ReportFailure("找不到报告模板：" + templateFile);
    }
    checkReportTemplate(templateFile);
}

// Makes the folder when missing and proves that a file can be made in it, before any office
// starts and fills a document that could not be saved.
void prepareReportFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(fileSystemPath(folder), error);
    if (error || !std::filesystem::is_directory(fileSystemPath(folder)) ||
        !canCreateFilesIn(folder)) {
        throw reportFolderNotWritable(folder);
    }
}

void typeReport(OfficeAutomation& office, const std::string& templateFile,
                const TestRecord& record) {
    office.openDocument(templateFile);
    for (const ReportField& field : reportFields(record)) {
        office.goToBookmark(field.bookmark);
        office.typeText(field.text);
    }
}

std::string writeReport(const TestRecord& record, const std::string& templateFile,
                        const std::string& reportFolder, const OfficeStarter& startOffice,
                        const Clock& now) {
    requireTemplate(templateFile);
    prepareReportFolder(reportFolder);

    const std::unique_ptr<OfficeAutomation> office = startOffice();
    typeReport(*office, templateFile, record);
    const std::string report = claimNewFiles(reportFolder, timeStamp(now()), {".doc"}).front();
    // The export fails as a whole, a refused quit included: no report is left of a failed one.
    try {
        office->saveFirstDocumentAs(report);
        office->quit();
        verifyReport(report);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(fileSystemPath(report), ignored);
        throw;
    }
    return report;
}

}  // namespace velmora
