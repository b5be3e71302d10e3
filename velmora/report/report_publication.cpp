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
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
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

// Copies in progress in a report folder whose file system has no unnamed files: hidden names
// told apart by this beginning. The copy holds a lock on its file for as long as it is made, so
// that a later run can tell a copy cut short by a kill from one under way.
constexpr char partPrefix[] = ".velmora-part-";

// Far longer than any copy takes; a copy's file on a file system without locks is a leftover
// once it is this old.
constexpr std::time_t partPatience = 24 * 60 * 60;

// Removes what copies cut short by a kill left in the folder: files of ours under a temporary
// name that no run holds any more.
void clearLeftoverParts(const std::string& folder) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (std::strncmp(entry->d_name, partPrefix, sizeof partPrefix - 1) != 0) {
            continue;
        }
        const int descriptor =
            openat(dirfd(entries), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat status {};
        const bool ours = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                          status.st_uid == geteuid();
        const bool held =
            flock(descriptor, LOCK_EX | LOCK_NB) != 0 &&
            (errno == EWOULDBLOCK || std::time(nullptr) - status.st_mtime < partPatience);
        if (ours && !held) {
            unlinkat(dirfd(entries), entry->d_name, 0);
        }
        close(descriptor);
    }
    closedir(entries);
}

// A new file of ours in the folder under a temporary name, open for writing and locked; -1 with
// errno set when none can be made.
int createPart(const std::string& folder, std::string& part) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(random()),
                      static_cast<unsigned>(random()));
        part = joinPath(folder, partPrefix + std::string(suffix));
        const int descriptor = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno == EEXIST) {
            continue;
        }
        if (descriptor < 0) {
            return -1;
        }
        // Without locks on this file system a leftover is told by its age alone.
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat status {};
        // Taken for a leftover by another run before it was locked: made anew.
        if (locked && fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
            return descriptor;
        }
        close(descriptor);
    }
    // Not EEXIST, which would tell the report's own name taken.
    errno = EIO;
    return -1;
}

// Gives the complete file `part` the name `to` unless the name is taken.
std::error_code nameWithoutReplacing(const std::string& part, const std::string& to) {
    if (link(part.c_str(), to.c_str()) == 0) {
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) {
        return lastError();
    }
    // A file system without hard links.
    if (renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    return lastError();
}

// The copy onto another file system. It is written as an unnamed file of the target folder, or
// where the file system has none under a temporary name of ours, and named only once complete
// and flushed: a copy cut short by a kill or a full disk never shows under the report's name.
std::error_code copyUnderNewName(const std::string& from, const std::string& to) {
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return lastError();
    }
    const std::string folder = fileSystemPath(to).parent_path().string();
    std::string part;
    int target = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    const bool unnamed = target >= 0;
    if (!unnamed) {
        clearLeftoverParts(folder);
        target = createPart(folder, part);
    }
    std::error_code error = target >= 0 ? copyContent(source, target) : lastError();
    if (!error && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(target);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = lastError();
        }
    } else if (!error) {
        error = nameWithoutReplacing(part, to);
    }
    if (!part.empty()) {
        unlink(part.c_str());
    }
    if (target >= 0) {
        close(target);
    }
    close(source);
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
            error = placeFile(savedFiles[i], targets[i]);
            // Noted only once it is ours: a name found taken holds an earlier report.
            if (!error) {
                placed.push_back(targets[i]);
                if (inProgress != nullptr) {
                    std::vector<std::string> noted = savedFiles;
                    noted.insert(noted.end(), placed.begin(), placed.end());
                    inProgress->note(noted);
                }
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
            throw reportFolderNotWritable(folder);
        }
    }
    throw OperatorFailure("报告文件夹中 " + name + " 的 " + std::to_string(copiesPerName) +
                          " 个报告名称都已被占用，请移走一些旧报告：" + folder);
}

void requireRoomToSave(const std::string& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(fileSystemPath(folder), error);
    if (!error && space.available < roomToSave) {
        throw diskFull(folder);
    }
}

}  // namespace velmora
