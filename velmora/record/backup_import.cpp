/*
 * Reads the start of a backup file, at most readLimit bytes, and turns its 40-byte records into
 * rows of a RecordTable and lines of the view's record list. readPieces, built for Windows or for
 * POSIX, refuses anything but a regular file and hands the data on in pieces of up to 65536 bytes.
 * readBackupFile keeps what lies within readLimit and closes a short file with one zero byte.
 * scanRecords walks the buffer from offset 0 and stops at a position without a marker, at a record
 * that fails to decode, or after 3200 records. Each listed record raises the view's counter, which
 * sequenceText pads to begin its line.
 */
#include "record/backup_import.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "record/record_texts.h"
#include "system/system_text.h"
#include "system/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

// Counter texts are always ones this import wrote; anything else counts as 0.
long counterValue(const std::string& text) {
    // from_chars leaves value untouched when no digits start the text or the number overflows, so
    // both give 0; a text such as "12x" gives 12.
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

class BackupFileCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "backup file"; }
    std::string message(int) const override { return "不是普通文件"; }
};

// Read at a time: the sample in one piece, a full backup's 128 000 bytes in two.
constexpr std::size_t pieceSize = 65536;

#ifdef _WIN32

// Opened through its wide name, so that any file name works whatever the code page. Only a file
// on a disk is read: a folder is refused by its attributes, a pipe or a device once opened.
std::error_code readPieces(const std::filesystem::path& file, const BackupPieceReader& take) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return make_error_code(BackupFileRefusal::notRegularFile);
    }
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    // A path naming a pipe or a device passes the attribute check above and is caught only here,
    // after opening.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return make_error_code(BackupFileRefusal::notRegularFile);
    }
    std::array<std::uint8_t, pieceSize> piece;
    std::error_code failure;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
            failure.assign(static_cast<int>(GetLastError()), std::system_category());
            break;
        }
        // A read of 0 bytes is the end of the file; `take` returning false also stops the loop but
        // leaves failure empty, so an early stop is not an error.
        if (got == 0 || !take(ByteBuffer(piece.data(), got))) {
            break;
        }
    }
    CloseHandle(handle);
    return failure;
}

#else

bool isRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode);
}

// Opening a FIFO waits for a writer and a device may do anything on open: both are refused by a
// look at the path first. What is opened is checked again, in case it was swapped meanwhile;
// O_NONBLOCK keeps even that open from waiting. A short read is not taken for the end of the data.
std::error_code readPieces(const std::filesystem::path& file, const BackupPieceReader& take) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return {errno, std::generic_category()};
    }
    if (!isRegularFile(info)) {
        return make_error_code(BackupFileRefusal::notRegularFile);
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    if (::fstat(fd, &info) != 0 || !isRegularFile(info)) {
        ::close(fd);
        return make_error_code(BackupFileRefusal::notRegularFile);
    }
    std::array<std::uint8_t, pieceSize> piece;
    std::error_code failure;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure.assign(errno, std::generic_category());
            break;
        }
        if (got == 0 || !take(ByteBuffer(piece.data(), static_cast<std::size_t>(got)))) {
            break;
        }
    }
    ::close(fd);
    return failure;
}

#endif

}  // namespace

const std::error_category& backupFileCategory() {
    static const BackupFileCategory category;
    return category;
}

std::error_code make_error_code(BackupFileRefusal refusal) {
    return {static_cast<int>(refusal), backupFileCategory()};
}

std::error_code readBackupFilePieces(const std::filesystem::path& file,
                                     const BackupPieceReader& take) {
    return readPieces(file, take);
}

std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file,
                                                        std::error_code& failure) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(readLimit);
    failure = readPieces(file, [&bytes](ByteBuffer piece) {
        keepFileStart(bytes, piece);
        // For a file of 200 000 bytes, the first piece keeps 65536 bytes and the second only
        // 62466, reaching the readLimit of 128002, so a third piece is never read.
        return bytes.size() < readLimit;
    });
    if (failure) {
        return std::nullopt;
    }
    // A file of 100 bytes thus gives 101, the last one 0; a file of readLimit bytes or more gives
    // exactly readLimit, with no zero.
    appendEndOfFileByte(bytes);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file) {
    std::error_code ignored;
    return readBackupFile(file, ignored);
}

std::string backupReadFailureText(const std::filesystem::path& file,
                                  const std::error_code& failure) {
    // Through is_error_code_enum the enum is turned into this category's code 1, so a system error
    // that also has the value 1 does not match.
    if (failure == BackupFileRefusal::notRegularFile) {
        return "不是普通文件：" + utf8Path(file);
    }
    return "无法读取 " + utf8Path(file) + "：" + systemReason(failure);
}

std::string moreRecordsIgnoredText() {
    return "文件中的记录超过 " + std::to_string(maxRecords) + " 条；第 " +
           std::to_string(maxRecords) + " 条之后的记录被忽略";
}

void keepFileStart(std::vector<std::uint8_t>& fileStart, ByteBuffer piece) {
    const std::size_t wanted = std::min(piece.size(), readLimit - fileStart.size());
    fileStart.insert(fileStart.end(), piece.begin(),
                     piece.begin() + static_cast<std::ptrdiff_t>(wanted));
}

void appendEndOfFileByte(std::vector<std::uint8_t>& fileStart) {
    if (fileStart.size() < readLimit) {
        fileStart.push_back(0);
    }
}

ScanOutcome scanRecords(ByteBuffer buffer, RecordTable& table, ImportView& view) {
    ScanOutcome outcome;
    std::size_t offset = 0;
    // Offsets 0, 40, ... 127960 pass the test, 3200 positions; the next, 128000, exceeds
    // lastScanOffset and ends the loop.
    for (; offset <= lastScanOffset; offset += recordSize) {
        if (!hasRecordMarker(buffer, offset)) {
            // End stays at its default, noMarker, and the records already listed remain in the
            // view.
            return outcome;
        }
        const int row = static_cast<int>(offset / recordSize);
        // The failing record is neither listed nor counted.
        if (auto failure = decodeRecordExplained(buffer, offset, table, row)) {
            outcome.end = ScanOutcome::End::undecodable;
            outcome.failure = failure;
            return outcome;
        }
        // The count continues from whatever the view shows, so a second import into the same view
        // numbers on from the first; a counter text that is not a number restarts at 1.
        const std::string counter = std::to_string(counterValue(view.counterText()) + 1);
        view.setCounterText(counter);
        view.appendLine(listLine(sequenceText(counter), table, row));
        ++outcome.listed;
    }
    outcome.end = ScanOutcome::End::recordLimit;
    // offset is now 128000, where the two bytes readBackupFile keeps beyond 3200 records hold a
    // 3201st record's marker when one exists.
    outcome.moreRecordsIgnored = hasRecordMarker(buffer, offset);
    return outcome;
}

void importBackupFile(const std::filesystem::path& file, RecordTable& table, ImportView& view) {
    if (const auto bytes = readBackupFile(file)) {
        // The outcome is dropped; a file that cannot be read lists nothing and leaves the counter
        // as it was.
        scanRecords(*bytes, table, view);
    }
}

std::string sequenceText(const std::string& counterText) {
    const long n = counterValue(counterText);
    // For example "7" gives "007" and "42" gives "042"; the test is made on the number, but it is
    // the text itself that is padded.
    if (n <= 9) {
        return "00" + counterText;
    }
    if (n <= 99) {
        return "0" + counterText;
    }
    return counterText;
}

std::string listLine(const std::string& sequence, const RecordTable& table, int row) {
    const TestRecord& r = table.row(row);
    using C = Column;
    const std::string number = testNumberText(r);
    std::string line;
    line.reserve(40);
    // Month and day, and minute and second, are joined with no space between them, so the example
    // " 001  012-345  2011 0704 09 3015" holds the date as 0704 and the time as 09 3015.
    for (std::string_view piece :
         {std::string_view(" "), std::string_view(sequence), std::string_view("  "),
          std::string_view(number), std::string_view("  "), std::string_view(r[C::year]),
          std::string_view(" "), std::string_view(r[C::month]), std::string_view(r[C::day]),
          std::string_view(" "), std::string_view(r[C::hour]), std::string_view(" "),
          std::string_view(r[C::minute]), std::string_view(r[C::second])}) {
        line.append(piece);
    }
    return line;
}

}  // namespace velmora
