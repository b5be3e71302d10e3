/*
 * Checks the backup import end to end: each test writes bytes made by backupFileBytes into a
 * scratch folder, imports them into the fixture's RecordTable through a RecordingView, and
 * compares the listed lines, the counter and table cells. Parameterised cases cut or extend the
 * file around record boundaries. Further tests cover a broken marker, a record that fails to
 * decode, the 3200-record limit, a later import over a filled table, a non-ASCII file name, a
 * sparse 8 GiB file and files that are not regular. scanRecords and sequenceText are also checked
 * on their own.
 */
#include "record/backup_import.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>

#include "record/record_encoder.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using C = Column;

class RecordingView : public ImportView {
  public:
    void appendLine(const std::string& line) override { lines.push_back(line); }
    std::string counterText() const override { return counter; }
    void setCounterText(const std::string& text) override { counter = text; }

    std::vector<std::string> lines;
    std::string counter = "0";
};

class ImportFile : public ::testing::Test {
  protected:
    // Files written under the default name replace each other, so a test can write, change the
    // bytes and write again.
    fs::path write(const std::vector<std::uint8_t>& bytes, const char* name = "data.rcp") {
        const fs::path file = dir_ / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    RecordingView import(const fs::path& file) {
        RecordingView view;
        // The table is the fixture's, so rows from an earlier import in the same test stay until a
        // later one overwrites them.
        importBackupFile(file, table, view);
        return view;
    }

    // n records numbered 1..n in numberPart2, so that each line can be told apart.
    static std::vector<RecordFields> numbered(std::size_t n) {
        std::vector<RecordFields> records(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The modulo keeps the number within three digits; in the 3201-record files it wraps
            // back to 0 at record 1000.
            records[i].numberPart2 = static_cast<std::uint16_t>(i % 1000);
        }
        return records;
    }

    RecordTable table;
    testing::ScratchFolder scratch_;
    const fs::path dir_ = scratch_.path();
};

TEST_F(ImportFile, ListsEveryRecordWithItsNumberedLine) {
    auto records = numbered(3);
    records[0].numberPart1 = 12;
    records[0].numberPart2 = 345;
    const auto view = import(write(backupFileBytes(records)));
    ASSERT_EQ(view.lines.size(), 3u);
    // Only the number is set; the date and time come from fields left at their defaults, and the
    // sequence 001 is the counter raised from "0".
    EXPECT_EQ(view.lines[0], " 001  012-345  2011 0704 09 3015");
    EXPECT_EQ(view.lines[2], " 003  012-002  2011 0704 09 3015");
    EXPECT_EQ(view.counter, "3");
    EXPECT_EQ(table.row(2)[C::numberPart2], "002");
}

struct TruncationCase {
    const char* name;
    std::size_t records;
    long lengthChange;  // bytes added to (or cut from) the last whole record
    std::size_t listed;
};

class ImportTruncated : public ImportFile, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(ImportTruncated, ListsOnlyWholeRecords) {
    auto bytes = backupFileBytes(numbered(GetParam().records));
    // With 40-byte records, 4 records with -3 end in a 37-byte record and with -4 in a 36-byte
    // one; added bytes are 0xFF.
    bytes.resize(
        static_cast<std::size_t>(static_cast<long>(bytes.size()) + GetParam().lengthChange), 0xFF);
    const auto view = import(write(bytes));
    EXPECT_EQ(view.lines.size(), GetParam().listed);
    EXPECT_EQ(view.counter, std::to_string(GetParam().listed));
}

// A 37-byte last record is still listed because readBackupFile's appended zero stands in for its
// byte 37; at 36 bytes that is not enough. Trailing 0xFF bytes and a 3201st record add no lines.
INSTANTIATE_TEST_SUITE_P(Lengths, ImportTruncated,
                         ::testing::Values(TruncationCase{"empty_file", 0, 0, 0},
                                           TruncationCase{"only_marker_byte", 1, -39, 0},
                                           TruncationCase{"last_record_37_bytes", 4, -3, 4},
                                           TruncationCase{"last_record_36_bytes", 4, -4, 3},
                                           TruncationCase{"garbage_after_records", 5, 120, 5},
                                           TruncationCase{"exactly_3200", 3200, 0, 3200},
                                           TruncationCase{"3201_records", 3201, 0, 3200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportFile, ALastRecordThreeBytesShortReadsTheAppendedZeroAsItsByte37) {
    auto records = numbered(2);
    records[1].holdSeconds = 0x0107;  // byte 36 is 0x07, byte 37 (cut off) 0x01
    auto bytes = backupFileBytes(records);
    bytes.resize(bytes.size() - 3);
    ASSERT_EQ(import(write(bytes)).lines.size(), 2u);
    // The low byte 0x07 is in the file and the high byte is read as the appended zero, so the
    // value is 7.
    EXPECT_EQ(table.row(1)[C::holdSeconds], "7");
}

TEST_F(ImportFile, StopsAtAMissingMarker) {
    auto records = numbered(6);
    auto bytes = backupFileBytes(records);
    // Byte 1 of the fifth record, offset 161, is part of its marker; changing it ends the list
    // after four. Changing byte 0 then stops it before the first.
    bytes[4 * 40 + 1] = 0x56;
    EXPECT_EQ(import(write(bytes)).lines.size(), 4u);
    bytes[0] = 0x00;
    const auto none = import(write(bytes));
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.counter, "0");
}

TEST_F(ImportFile, StopsAtARecordTooWideToShow) {
    auto records = numbered(8);
    // An hour of 100 does not decode, so the scan stops at row 4 with the four earlier records
    // listed and counted.
    records[4].hour = 100;
    const auto view = import(write(backupFileBytes(records)));
    EXPECT_EQ(view.lines.size(), 4u);
    EXPECT_EQ(view.counter, "4");
}

TEST_F(ImportFile, TheRecordLimitListsSequence3200Last) {
    const auto view = import(write(backupFileBytes(numbered(3201))));
    ASSERT_EQ(view.lines.size(), 3200u);
    // From 1000 on the sequence is the counter unpadded, so the last line starts with 3200.
    EXPECT_EQ(view.lines.back().substr(0, 6), " 3200 ");
    // Row 3200, the 3201st record, was never decoded.
    EXPECT_EQ(table.row(3200)[C::year], "");
}

TEST_F(ImportFile, AnUnknownOutcomeInALaterImportShowsNoStaleOutcome) {
    auto first = numbered(2);
    first[1].outcome = 2;
    import(write(backupFileBytes(first)));
    ASSERT_EQ(table.row(1)[C::result], "升压不成功");

    auto second = numbered(2);
    // An outcome of 5 has no text; the cell must come out empty rather than keep the earlier value
    // of row 1.
    second[1].outcome = 5;
    const auto view = import(write(backupFileBytes(second)));
    EXPECT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(table.row(1)[C::result], "");
}

// On Windows a name that the code page cannot spell is opened only through its wide form.
TEST_F(ImportFile, ANameWithChineseCharactersAndSpacesIsRead) {
    const fs::path folder = dir_ / fs::path(u8"现场 数据");
    fs::create_directory(folder);
    const fs::path file = folder / fs::path(u8"试验 备份.rcp");
    fs::copy_file(write(backupFileBytes(numbered(3))), file);
    std::error_code failure;
    EXPECT_TRUE(readBackupFile(file, failure).has_value()) << failure.message();
    EXPECT_EQ(import(file).lines.size(), 3u);
}

TEST_F(ImportFile, UnreadableFilesListNothing) {
    // A missing file and the scratch folder itself both fail to read; nothing is listed and the
    // counter stays "0".
    for (const fs::path& file : {dir_ / "missing.rcp", dir_}) {
        const auto view = import(file);
        EXPECT_TRUE(view.lines.empty()) << file;
        EXPECT_EQ(view.counter, "0");
    }
}

TEST_F(ImportFile, AHugeFileReadsOnlyTheDecodablePart) {
    const auto small = write(backupFileBytes(numbered(3201)), "small.rcp");
    const fs::path huge = dir_ / "huge.rcp";
    fs::copy_file(small, huge);
    // 8ull << 30 is 8 GiB; only two pieces are read before readLimit is reached.
    fs::resize_file(huge, 8ull << 30);  // sparse: the tail reads as zeros without using disk

    const auto bytes = readBackupFile(huge);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), readLimit);
    const auto fromSmall = import(small);
    RecordTable other;
    RecordingView fromHuge;
    importBackupFile(huge, other, fromHuge);
    EXPECT_EQ(fromHuge.lines, fromSmall.lines);
}

#ifndef _WIN32
// A FIFO with no writer would hold an open() forever; a device may never end. Neither is opened.
TEST_F(ImportFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
    const fs::path fifo = dir_ / "pipe.rcp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& file : {fifo, dir_, fs::path("/dev/zero")}) {
        std::error_code failure;
        EXPECT_FALSE(readBackupFile(file, failure).has_value()) << file;
        EXPECT_EQ(failure, BackupFileRefusal::notRegularFile) << file;
        EXPECT_EQ(backupReadFailureText(file, failure), "不是普通文件：" + file.string());
        const auto view = import(file);
        EXPECT_TRUE(view.lines.empty()) << file;
    }
}
#endif

TEST(ScanRecords, ReportsHowTheScanEnded) {
    RecordTable table;
    // Default RecordFields all decode, so only the buffer's length decides how each scan ends.
    auto bytes = backupFileBytes(std::vector<RecordFields>(3201));
    {
        RecordingView view;
        const auto outcome = scanRecords(bytes, table, view);
        EXPECT_EQ(outcome.end, ScanOutcome::End::recordLimit);
        EXPECT_TRUE(outcome.moreRecordsIgnored);
        EXPECT_EQ(outcome.listed, 3200u);
    }
    {
        // Exactly 3200 records leave nothing at offset 128000, so no further record is reported.
        bytes.resize(3200 * 40);
        RecordingView view;
        const auto outcome = scanRecords(bytes, table, view);
        EXPECT_EQ(outcome.end, ScanOutcome::End::recordLimit);
        EXPECT_FALSE(outcome.moreRecordsIgnored);
    }
    {
        // Two whole records and 20 bytes of a third: its marker is there but decoding runs past
        // the buffer, 20 bytes into that record. scanRecords gets no appended zero here.
        bytes.resize(2 * 40 + 20);
        RecordingView view;
        const auto outcome = scanRecords(bytes, table, view);
        EXPECT_EQ(outcome.end, ScanOutcome::End::undecodable);
        EXPECT_EQ(outcome.listed, 2u);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->kind, DecodeFailure::Kind::pastBuffer);
        EXPECT_EQ(outcome.failure->byteOffset, 20u);
    }
}

TEST(SequenceText, PadsToThreeDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "001"},   {"9", "009"},   {"10", "010"},    {"99", "099"},
        {"100", "100"}, {"999", "999"}, {"1000", "1000"}, {"3200", "3200"}};
    for (const auto& [counter, text] : cases) {
        EXPECT_EQ(sequenceText(counter), text) << counter;
    }
}

}  // namespace
}  // namespace velmora
