#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "record/record_decoder.h"

namespace velmora {

// What the import needs of the window: the record list and the record counter.
class ImportView {
  public:
    virtual ~ImportView() = default;
    virtual void appendLine(const std::string& line) = 0;
    virtual std::string counterText() const = 0;
    virtual void setCounterText(const std::string& text) = 0;
};

// The import of a program without a record list: the counter is kept, the lines are dropped.
class CounterOnlyView final : public ImportView {
  public:
    void appendLine(const std::string&) override {}
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

  private:
    std::string counter_ = "0";
};

inline constexpr std::size_t maxRecords = 3200;
// Offsets 0, 40, ... 127960: only the first 3200 positions are ever examined.
inline constexpr std::size_t lastScanOffset = 127980;

// Bytes read from a backup file: the 3200 decodable positions, plus the marker of a 3201st
// record so that a caller can tell that records were left out.
inline constexpr std::size_t readLimit = maxRecords * recordSize + 2;

// Why a backup file was refused, beside the system's own reasons.
enum class BackupFileRefusal { notRegularFile = 1 };
const std::error_category& backupFileCategory();
std::error_code make_error_code(BackupFileRefusal refusal);

// Takes one piece of a file as it is read; false ends the reading there.
using BackupPieceReader = std::function<bool(ByteBuffer piece)>;

// Reads a backup file from its start, piece by piece, until its end or until `take` declines.
// Anything but a regular file (a FIFO, a device, a folder) is refused before it is opened, so
// that nothing can hold the read up. Gives the reason when the file is refused or cannot be read.
std::error_code readBackupFilePieces(const std::filesystem::path& file,
                                     const BackupPieceReader& take);

// The start of a backup file followed by one zero byte when the file is shorter than
// readLimit; nothing when the file cannot be opened or read, and then `failure` holds the
// reason. Read through readBackupFilePieces.
std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file,
                                                        std::error_code& failure);
std::optional<std::vector<std::uint8_t>> readBackupFile(const std::filesystem::path& file);

// The operator's words for a failure of readBackupFile: "不是普通文件：<path>", or
// "无法读取 <path>：<the system's reason>".
std::string backupReadFailureText(const std::filesystem::path& file,
                                  const std::error_code& failure);

// The note that records past the 3200th of a file were left out, as every program gives it.
std::string moreRecordsIgnoredText();

// Adds to `fileStart` what of a piece read next lies within the first readLimit bytes of its file.
void keepFileStart(std::vector<std::uint8_t>& fileStart, ByteBuffer piece);

// Completes the first readLimit bytes (or fewer) of a file into that buffer.
void appendEndOfFileByte(std::vector<std::uint8_t>& fileStart);

// How a scan of a buffer ended.
struct ScanOutcome {
    enum class End {
        noMarker,     // a position without the marker, or the end of the data
        recordLimit,  // 3200 records were listed
        undecodable,  // a record could not be decoded; see failure
    };
    End end = End::noMarker;
    std::size_t listed = 0;
    std::optional<DecodeFailure> failure;  // for undecodable: why, at offset listed * 40
    bool moreRecordsIgnored = false;       // for recordLimit: a 3201st record follows
};

// Decodes records from row 0 upward, listing each through the view as it is decoded.
ScanOutcome scanRecords(ByteBuffer buffer, RecordTable& table, ImportView& view);

// Reads the file and scans it. Every failure ends the import silently, keeping what it listed.
void importBackupFile(const std::filesystem::path& file, RecordTable& table, ImportView& view);

// "00N", "0NN" or the counter text itself from 100 on.
std::string sequenceText(const std::string& counterText);

// " 001  012-345  2011 0704 09 3015": the record list's line for a row.
std::string listLine(const std::string& sequence, const RecordTable& table, int row);

}  // namespace velmora

template <>
struct std::is_error_code_enum<velmora::BackupFileRefusal> : std::true_type {};
