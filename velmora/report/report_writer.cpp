#include "report_writer.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "report_fields.h"
#include "report_path.h"

namespace velmora {
namespace {

std::filesystem::path fileSystemPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

ReportFailure folderNotWritable(const std::string& folder) {
    return ReportFailure("无法在报告文件夹中写入试验报告：" + folder);
}

void prepareReportFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(fileSystemPath(folder), error);
    if (error || !std::filesystem::is_directory(fileSystemPath(folder))) {
        throw folderNotWritable(folder);
    }
}

// Creates the file only when no file of that name exists yet; 0 or the error number.
int createNewFile(const std::string& path) {
#ifdef _WIN32
    std::FILE* file = _wfopen(fileSystemPath(path).c_str(), L"wx");
#else
    std::FILE* file = std::fopen(path.c_str(), "wx");
#endif
    if (file == nullptr) {
        return errno;
    }
    std::fclose(file);
    return 0;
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

std::string writeReport(const TestRecord& record, const std::string& templateFile,
                        const std::string& reportFolder, const OfficeStarter& startOffice,
                        const Clock& now) {
    const auto fields = reportFields(record);
    if (!std::filesystem::is_regular_file(fileSystemPath(templateFile))) {
        throw ReportFailure("找不到报告模板：" + templateFile);
    }
    prepareReportFolder(reportFolder);

    const std::unique_ptr<OfficeAutomation> office = startOffice();
    office->openDocument(templateFile);
    for (const ReportField& field : fields) {
        office->goToBookmark(field.bookmark);
        office->typeText(field.text);
    }
    const std::string report = claimReportPath(reportFolder, now());
    // The export fails as a whole, a refused quit included: no report is left of a failed one.
    try {
        office->saveFirstDocumentAs(report);
        office->quit();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(fileSystemPath(report), ignored);
        throw;
    }
    return report;
}

}  // namespace velmora
