#include "report/report_verification.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "report/report_failure.h"
#include "report/report_fields.h"
#include "system/utf8_path.h"
#include "word97/word97_bookmarks.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

std::vector<std::uint8_t> contentOf(const std::string& path) {
    std::ifstream file(fileSystemPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Word finds bookmarks without regard to case; the names are plain ASCII.
std::string lowerCase(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Writes the file's data and its entry in the folder to the disk; false when the disk refuses.
bool flushToDisk(const std::string& path) {
#ifdef _WIN32
    // NTFS journals the folder's entry itself.
    const HANDLE file =
        CreateFileW(fileSystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
#else
    const auto flush = [](const std::string& name, int flags) {
        const int descriptor = open(name.c_str(), flags | O_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        const bool flushed = fsync(descriptor) == 0;
        close(descriptor);
        return flushed;
    };
    return flush(path, O_RDONLY) &&
           flush(fileSystemPath(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
#endif
}

}  // namespace

void checkReportTemplate(const std::string& templatePath) {
    try {
        word97BookmarkNames(contentOf(templatePath));
    } catch (const std::exception&) {  // whatever the bytes make the reader do
        throw ReportFailure("报告模板不是 Word 97 文档：" + templatePath);
    }
}

void verifyReport(const std::string& reportPath) {
    const ReportFailure incomplete("保存的试验报告不完整（磁盘可能已满）：" + reportPath);
    std::set<std::string> found;
    try {
        for (const std::string& name : word97BookmarkNames(contentOf(reportPath))) {
            found.insert(lowerCase(name));
        }
    } catch (const std::exception&) {  // whatever the bytes make the reader do
        throw incomplete;
    }
    for (const ReportField& field : reportFields(TestRecord{})) {
        if (!found.contains(lowerCase(field.bookmark))) {
            throw incomplete;
        }
    }
    if (!flushToDisk(reportPath)) {
        throw incomplete;
    }
}

}  // namespace velmora
