#include "report_writer.h"

#include <cerrno>
#include <filesystem>

#include "report_fields.h"
#include "report_locations.h"
#include "report_path.h"
#include "report_verification.h"
#include "utf8_path.h"

namespace velmora {
namespace {

ReportFailure folderNotWritable(const std::string& folder) {
    return ReportFailure("无法在报告文件夹中写入试验报告：" + folder);
}

// Claims the first free report name of this second, so that a report saved in the same second
// as an earlier one (by this program or another) never replaces it.
std::string claimReportPath(const std::string& folder, const LocalTime& time) {
    constexpr int copiesPerSecond = 1000;
    for (int copy = 1; copy <= copiesPerSecond; ++copy) {
        const std::string path = reportPath(folder, time, hostPlatform, copy);
        const int error = createNewFile(path);
        if (error == 0) {
            return path;
        }
        if (error != EEXIST) {
            break;
        }
    }
    throw folderNotWritable(folder);
}

}  // namespace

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
        throw folderNotWritable(folder);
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
    const std::string report = claimReportPath(reportFolder, now());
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
