#include "record/backup_import.h"

#include <fcntl.h>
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

// Reads up to `limit` bytes; a short read from a pipe or a device is not the end of the data.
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

}  // namespace

std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file,
                                                        std::error_code& failure) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure.assign(errno, std::generic_category());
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
