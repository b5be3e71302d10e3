#include "report/report_writer.h"

#include <filesystem>
#include <vector>

#include "report/report_fields.h"
#include "report/report_locations.h"
#include "report/report_path.h"
#include "report/report_publication.h"
#include "report/report_verification.h"
#include "system/utf8_path.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

// Whether the path goes through a symbolic link that another user left in a folder everyone may
// write to (a sticky one, as /tmp): the kernel's rule for protected links, which a folder we make
// or write into must keep too, for the link may lead wherever that user likes.
bool goesThroughAnotherUsersLinkInASharedFolder(const std::string& folder) {
#ifdef _WIN32
    (void)folder;
    return false;
#else
    const std::filesystem::path path = std::filesystem::absolute(fileSystemPath(folder));
    std::filesystem::path reached;
    for (const std::filesystem::path& part : path) {
        const std::filesystem::path parent = reached;
        reached /= part;
        struct stat link {};
        struct stat shared {};
        if (lstat(reached.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
            lstat(parent.c_str(), &shared) == 0 && (shared.st_mode & S_ISVTX) != 0 &&
            (shared.st_mode & S_IWOTH) != 0 && link.st_uid != geteuid() &&
            link.st_uid != shared.st_uid) {
            return true;
        }
    }
    return false;
#endif
}

}  // namespace

void requireTemplate(const std::string& templateFile) {
    std::error_code error;
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(fileSystemPath(templateFile), error))) {
        throw OperatorFailure("找不到报告模板：" + templateFile);
    }
    // A pipe or a device would hold the export up or feed it endlessly; a folder is no template.
    if (!std::filesystem::is_regular_file(fileSystemPath(templateFile), error)) {
        throw OperatorFailure("报告模板不是普通文件：" + templateFile);
    }
    checkReportTemplate(templateFile);
}

// Makes the folder when missing and proves that a file can be made in it, before any office
// starts and fills a document that could not be saved.
void prepareReportFolder(const std::string& folder) {
    if (goesThroughAnotherUsersLinkInASharedFolder(folder)) {
        throw OperatorFailure("报告文件夹经过另一个用户放在公共文件夹中的符号链接，不予使用：" +
                              folder);
    }
    std::error_code error;
    std::filesystem::create_directories(fileSystemPath(folder), error);
    if (error || !std::filesystem::is_directory(fileSystemPath(folder)) ||
        !canCreateFilesIn(folder)) {
        throw reportFolderNotWritable(folder);
    }
}

void fillReport(OfficeAutomation& office, const std::string& templateFile, const TestRecord& record,
                const std::string& wordPath, const std::string& pdfPath) {
    std::vector<BookmarkText> texts;
    for (const ReportField& field : reportFields(record)) {
        texts.push_back({field.bookmark, field.text});
    }
    office.fillTemplate(templateFile, texts, wordPath, pdfPath);
}

std::string savedFileIn(const OfficeAutomation& office, const std::string& name) {
    return joinPath(office.saveFolder(), name);
}

void checkSavedReport(const std::string& savedFile, const std::string& saveFolder,
                      const std::string& reportFolder) {
    try {
        verifyReport(savedFile);
    } catch (const OperatorFailure&) {
        // The office may return normally from a save cut short by a full disk.
        requireRoomToSave(saveFolder);
        throw OperatorFailure("保存的试验报告不完整（磁盘可能已满）：" + reportFolder);
    }
}

std::string writeReport(const TestRecord& record, const std::string& templateFile,
                        const std::string& reportFolder, const OfficeStarter& startOffice,
                        const Clock& now) {
    requireTemplate(templateFile);
    prepareReportFolder(reportFolder);

    const std::unique_ptr<OfficeAutomation> office = startOffice();
    // The office saves into its own folder; the report folder only ever sees the verified
    // report, under its name.
    const std::string saveFolder = office->saveFolder();
    const std::string saved = savedFileIn(*office, "report.doc");
    requireRoomToSave(saveFolder);
    fillReport(*office, templateFile, record, saved);
    // Named after the moment its fields had all been typed.
    const std::string name = timeStamp(now());
    // The export fails as a whole, a refused quit included.
    office->quit();
    checkSavedReport(saved, saveFolder, reportFolder);
    return publishReport({saved}, reportFolder, name, {".doc"}).front();
}

}  // namespace velmora
