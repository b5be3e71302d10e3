#include "report/report_publication.h"

#include <cerrno>
#include <filesystem>

#include "report/report_failure.h"
#include "report/report_path.h"
#include "system/file_flush.h"
#include "system/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

// Far more than a report, its PDF and the office's temporary files take.
constexpr std::uintmax_t roomToSave = std::uintmax_t{8} << 20;

OperatorFailure diskFull(const std::string& folder) {
    return OperatorFailure("磁盘空间不足，试验报告没有保存：" + folder);
}

#ifdef _WIN32

// Gives the flushed file its name; file_exists when the name is taken.
std::error_code placeFlushedFile(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    if (MoveFileExW(fileSystemPath(from).c_str(), fileSystemPath(to).c_str(),
                    MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(error), std::system_category()};
}

#else

std::error_code lastError() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

bool writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies everything and flushes it to the disk.
std::error_code copyContent(int source, int target) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return lastError();
        }
        if (got == 0) {
            return fsync(target) == 0 ? std::error_code() : lastError();
        }
        if (!writeAll(target, buffer, static_cast<std::size_t>(got))) {
            return lastError();
        }
    }
}

// The copy onto another file system. It is written as an unnamed file of the target folder and
// named only once complete: a copy cut short by a kill or a full disk leaves nothing. Where the
// file system has no unnamed files, the copy is made under its name, removed on failure.
std::error_code copyUnderNewName(const std::string& from, const std::string& to) {
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return lastError();
    }
    const std::string folder = fileSystemPath(to).parent_path().string();
    int target = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    const bool unnamed = target >= 0;
    if (!unnamed) {
        target = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    std::error_code error = target >= 0 ? copyContent(source, target) : lastError();
    if (!error && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(target);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = lastError();
        }
    }
    if (target >= 0) {
        close(target);
    }
    close(source);
    if (error && !unnamed && target >= 0) {
        unlink(to.c_str());
    }
    return error;
}

// Gives the flushed file its name; file_exists when the name is taken.
std::error_code placeFlushedFile(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    // Another file system, or one without hard links.
    if (errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
        return copyUnderNewName(from, to);
    }
    return lastError();
}

#endif

// Writes the file's data to the disk before any name in the report folder can show it.
std::error_code placeFile(const std::string& from, const std::string& to) {
    if (const std::error_code error = flushFile(fileSystemPath(from))) {
        return error;
    }
    return placeFlushedFile(from, to);
}

void removeFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code ignored;
        std::filesystem::remove(fileSystemPath(path), ignored);
    }
}

}  // namespace

bool isDiskFull(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category() &&
        (error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL)) {
        return true;
    }
#endif
#ifdef EDQUOT
    if (error == std::error_code(EDQUOT, std::generic_category())) {
        return true;
    }
#endif
    return error == std::errc::no_space_on_device;
}

std::vector<std::string> publishReport(const std::vector<std::string>& savedFiles,
                                       const std::string& folder, const std::string& name,
                                       const std::vector<std::string>& extensions,
                                       FilesInProgress* inProgress) {
    constexpr int copiesPerName = 1000;
    for (int copy = 1; copy <= copiesPerName; ++copy) {
        std::vector<std::string> targets;
        for (const std::string& extension : extensions) {
            targets.push_back(reportPath(folder, name, extension, copy));
        }
        std::vector<std::string> placed;
        std::error_code error;
        for (std::size_t i = 0; i < savedFiles.size() && !error; ++i) {
            if (inProgress != nullptr) {
                std::vector<std::string> noted = savedFiles;
                noted.insert(noted.end(), placed.begin(), placed.end());
                noted.push_back(targets[i]);
                inProgress->note(noted);
            }
            error = placeFile(savedFiles[i], targets[i]);
            if (!error) {
                placed.push_back(targets[i]);
            }
        }
        if (!error) {
            error = flushFolder(fileSystemPath(folder));
        }
        if (!error) {
            // Moved, not shared: the office's next save under the same name must not reach
            // into a published report.
            removeFiles(savedFiles);
            return placed;
        }
        removeFiles(placed);
        if (inProgress != nullptr) {
            inProgress->note(savedFiles);
        }
        if (isDiskFull(error)) {
            throw diskFull(folder);
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    throw reportFolderNotWritable(folder);
}

void requireRoomToSave(const std::string& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(fileSystemPath(folder), error);
    if (!error && space.available < roomToSave) {
        throw diskFull(folder);
    }
}

}  // namespace velmora
