#include "record/backup_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "record/record_texts.h"

namespace velmora {
namespace {

// Counter texts are always ones this import wrote; anything else counts as 0.
long counterValue(const std::string& text) {
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Reads up to `limit` bytes; a short read is not taken for the end of the data.
bool readUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::read(fd, bytes.data() + filled, limit - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return true;
}

class BackupFileCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "backup file"; }
    std::string message(int) const override { return "不是普通文件"; }
};

bool isRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode);
}

}  // namespace

const std::error_category& backupFileCategory() {
    static const BackupFileCategory category;
    return category;
}

std::error_code make_error_code(BackupFileRefusal refusal) {
    return {static_cast<int>(refusal), backupFileCategory()};
}

std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file,
                                                        std::error_code& failure) {
    // Opening a FIFO waits for a writer and a device may do anything on open: both are refused
    // by a look at the path first. What is opened is checked again, in case it was swapped
    // meanwhile; O_NONBLOCK keeps even that open from waiting.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        failure.assign(errno, std::generic_category());
        return std::nullopt;
    }
    if (!isRegularFile(info)) {
        failure = BackupFileRefusal::notRegularFile;
        return std::nullopt;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        failure.assign(errno, std::generic_category());
        return std::nullopt;
    }
    if (::fstat(fd, &info) != 0 || !isRegularFile(info)) {
        ::close(fd);
        failure = BackupFileRefusal::notRegularFile;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    const bool ok = readUpTo(fd, bytes, readLimit);
    failure.assign(ok ? 0 : errno, std::generic_category());
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    appendEndOfFileByte(bytes);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file) {
    std::error_code ignored;
    return readBackupFile(file, ignored);
}

std::string backupReadFailureText(const std::filesystem::path& file,
                                  const std::error_code& failure) {
    if (failure == BackupFileRefusal::notRegularFile) {
        return "不是普通文件：" + file.string();
    }
    return "cannot read " + file.string() + ": " + failure.message();
}

void appendEndOfFileByte(std::vector<std::uint8_t>& fileStart) {
    if (fileStart.size() < readLimit) {
        fileStart.push_back(0);
    }
}

ScanOutcome scanRecords(ByteBuffer buffer, RecordTable& table, ImportView& view) {
    ScanOutcome outcome;
    std::size_t offset = 0;
    for (; offset <= lastScanOffset; offset += recordSize) {
        if (!hasRecordMarker(buffer, offset)) {
            return outcome;
        }
        const int row = static_cast<int>(offset / recordSize);
        if (auto failure = decodeRecordExplained(buffer, offset, table, row)) {
            outcome.end = ScanOutcome::End::undecodable;
            outcome.failure = failure;
            return outcome;
        }
        const std::string counter = std::to_string(counterValue(view.counterText()) + 1);
        view.setCounterText(counter);
        view.appendLine(listLine(sequenceText(counter), table, row));
        ++outcome.listed;
    }
    outcome.end = ScanOutcome::End::recordLimit;
    outcome.moreRecordsIgnored = hasRecordMarker(buffer, offset);
    return outcome;
}

void importBackupFile(const std::filesystem::path& file, RecordTable& table, ImportView& view) {
    if (const auto bytes = readBackupFile(file)) {
        scanRecords(*bytes, table, view);
    }
}

std::string sequenceText(const std::string& counterText) {
    const long n = counterValue(counterText);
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
