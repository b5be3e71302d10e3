/*
 * Tests the report core without an office: the bookmark texts a record yields, the report paths
 * built from folder, time stamp, copy number and platform, the bookmark names in the shipped
 * template, the completeness check on a saved report, and the Word 97 reader's reading economy and
 * header checks. Field tests build their records by encoding RecordFields and decoding the bytes,
 * the way read data arrives. Template tests read the file named by REPORT_TEMPLATE, and file tests
 * work in a ScratchFolder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "report/report_fields.h"
#include "report/report_path.h"
#include "report/report_verification.h"
#include "support/scratch_folder.h"
#include "support/template_bytes.h"
#include "system/operator_failure.h"
#include "word97/word97_bookmarks.h"

namespace velmora {
namespace {

// Encodes the fields, decodes them as row 0 of a fresh table and returns that row; a failed decode
// marks the test failed but the row is still returned and compared.
TestRecord decoded(const RecordFields& fields) {
    RecordTable table;
    const auto bytes = fields.bytes();
    EXPECT_TRUE(decodeRecord(bytes, 0, table, 0));
    return table.row(0);
}

TEST(ReportFields, ExampleRecordGivesThirteenTextsInTypingOrder) {
    // The default RecordFields as reportFields renders them, in typing order; syq and jlbb stay
    // empty for every record, because reportFields fills them with empty text whatever the columns
    // hold.
    const std::array<ReportField, reportFieldCount> expected{{
        {"sybh", "012-345"},
        {"sysj", "2011-07-04 09:30:15"},
        {"dydy", "120V"},
        {"sydy", "10.50kV"},
        {"dydl", "3.5A"},
        {"syq", ""},
        {"xzpl", "50.05HZ"},
        {"dldg", "45.6H"},
        {"jlbb", ""},
        {"dldr", "7.8uF"},
        {"nysj", "0时5分30秒"},
        {"syfs", "自动方式"},
        {"syrq", "2011年07月04日"},
    }};
    EXPECT_EQ(reportFields(decoded({})), expected);
}

TEST(ReportFields, WithstandTimePartsAreNotZeroFilled) {
    RecordFields fields;
    fields.holdHours = 1;
    fields.holdMinutes = 5;
    fields.holdSeconds = 0;
    // Index 10 is nysj; hours 1, minutes 5 and seconds 0 come out bare, with no leading zero on
    // the minutes and a lone 0 for the seconds.
    EXPECT_EQ(reportFields(decoded(fields))[10], (ReportField{"nysj", "1时5分0秒"}));
}

TEST(ReportFields, OutcomeReachesNoField) {
    for (const std::uint8_t outcome : {0, 1, 2}) {
        RecordFields fields;
        fields.outcome = outcome;
        const TestRecord record = decoded(fields);
        // The search below must be for a non-empty text: find of an empty string returns 0, so
        // every field would fail at once and hide what the test means to show.
        ASSERT_FALSE(record[Column::result].empty());
        for (const ReportField& field : reportFields(record)) {
            // Each of the outcomes 0, 1 and 2 must stay out of every field's text, whatever
            // bookmark it goes to.
            EXPECT_EQ(field.text.find(record[Column::result]), std::string::npos)
                << field.bookmark << " carries outcome " << int(outcome);
        }
    }
}

TEST(ReportFields, ColumnsAreTakenAsTheyStand) {
    TestRecord record;
    record[Column::spare] = "SPARE";
    record[Column::mode] = "手动方式";
    // Out-of-range date parts are passed through unchecked, so the dated field reads them exactly
    // as stored.
    record[Column::year] = "65535";
    record[Column::month] = "99";
    record[Column::day] = "00";
    const auto fields = reportFields(record);
    EXPECT_EQ(fields[11].text, "手动方式");
    EXPECT_EQ(fields[12].text, "65535年99月00日");
    // A record with no test number columns set gives "-" as its test number.
    EXPECT_EQ(fields[0].text, "-");
    for (const ReportField& field : fields) {
        // The spare column feeds no bookmark, so its marker text must appear in none of the
        // thirteen fields.
        EXPECT_EQ(field.text.find("SPARE"), std::string::npos);
    }
}

// One row of the path table: the program folder, the local time that becomes the stamp, the
// platform whose separator is used, the copy number, and the full path expected.
struct PathCase {
    const char* folder;
    LocalTime time;
    Platform platform;
    int copy;
    const char* expected;
};

class ReportPathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReportPathTable, JoinsFolderTempAndStamp) {
    const PathCase& c = GetParam();
    // Goes the way an export does: the report folder beside the program, then the stamp as file
    // name with ".doc" and the copy suffix.
    EXPECT_EQ(reportPath(reportFolder(c.folder, c.platform), timeStamp(c.time), ".doc", c.copy,
                         c.platform),
              c.expected);
}

// The rows cover root folders that already end in their separator ("C:\\" and "/" get no second
// one), midnight and evening hours in the zero-padded 24-hour stamp, a UTF-8 folder with a space,
// and copies 2 and 12, which put "-2" and "-12" before the extension.
INSTANTIATE_TEST_SUITE_P(
    Stamps, ReportPathTable,
    ::testing::Values(
        PathCase{"C:\\Test",
                 {2011, 7, 4, 15, 3, 9},
                 Platform::windows,
                 1,
                 "C:\\Test\\temp\\20110704-150309.doc"},
        PathCase{"C:\\Test",
                 {2012, 1, 1, 0, 0, 0},
                 Platform::windows,
                 1,
                 "C:\\Test\\temp\\20120101-000000.doc"},
        PathCase{"C:\\Test",
                 {2011, 7, 4, 21, 5, 7},
                 Platform::windows,
                 1,
                 "C:\\Test\\temp\\20110704-210507.doc"},
        PathCase{"C:\\",
                 {2011, 12, 31, 23, 59, 59},
                 Platform::windows,
                 1,
                 "C:\\temp\\20111231-235959.doc"},
        PathCase{"/opt/velmora",
                 {2011, 7, 4, 15, 3, 9},
                 Platform::posix,
                 1,
                 "/opt/velmora/temp/20110704-150309.doc"},
        PathCase{"/", {2011, 7, 4, 15, 3, 9}, Platform::posix, 1, "/temp/20110704-150309.doc"},
        PathCase{"/opt/试验 报告",
                 {2011, 7, 4, 15, 3, 9},
                 Platform::posix,
                 2,
                 "/opt/试验 报告/temp/20110704-150309-2.doc"},
        PathCase{"C:\\Test",
                 {2011, 7, 4, 15, 3, 9},
                 Platform::windows,
                 12,
                 "C:\\Test\\temp\\20110704-150309-12.doc"}));

TEST(ReportPath, TemplateAndReportFolderLieBesideTheProgram) {
    EXPECT_EQ(templatePath("C:\\Test", Platform::windows), "C:\\Test\\bg.doc");
    EXPECT_EQ(templatePath("/opt/velmora", Platform::posix), "/opt/velmora/bg.doc");
    EXPECT_EQ(reportFolder("C:\\Test", Platform::windows), "C:\\Test\\temp");
    EXPECT_EQ(reportFolder("/opt/velmora", Platform::posix), "/opt/velmora/temp");
}

TEST(ReportTemplate, HoldsExactlyTheThirteenBookmarks) {
    std::ifstream file(REPORT_TEMPLATE, std::ios::binary);
    ASSERT_TRUE(file) << REPORT_TEMPLATE;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const std::vector<std::string> names = word97BookmarkNames(bytes);
    // Multisets make a duplicated bookmark fail as surely as a missing or extra one, while the
    // order the reader returns them in does not matter.
    const std::multiset<std::string> found(names.begin(), names.end());
    const std::multiset<std::string> expected{"sybh", "sysj", "dydy", "sydy", "dydl", "syq", "xzpl",
                                              "dldg", "jlbb", "dldr", "nysj", "syfs", "syrq"};
    EXPECT_EQ(found, expected);
}

// A saved report counts only when it holds every bookmark, in whatever case Word left it.
TEST(VerifyReport, WantsEveryBookmarkInAnyCase) {
    const testing::ScratchFolder folder;
    std::ifstream file(REPORT_TEMPLATE, std::ios::binary);
    const std::string template_{std::istreambuf_iterator<char>(file), {}};
    const auto withBookmarkRenamed = [&](const std::string& from, const std::string& to) {
        return testing::withBookmarkRenamed(template_, from, to);
    };
    // Renaming in another case keeps the report complete; renaming to another name, or cutting the
    // last 512 bytes off as an unfinished save would, must be refused.
    const struct {
        std::string content;
        bool complete;
    } cases[] = {
        {template_, true},
        {withBookmarkRenamed("sybh", "SYBH"), true},
        {withBookmarkRenamed("nysj", "Nysj"), true},
        {withBookmarkRenamed("syrq", "syrx"), false},
        {template_.substr(0, template_.size() - 512), false},
    };
    const std::string report = (folder.path() / "20110704-150309.doc").string();
    for (const auto& [content, complete] : cases) {
        // Every case overwrites the same path, so the expected message can name it.
        std::ofstream(report, std::ios::binary) << content;
        std::string failure;
        try {
            verifyReport(report);
        } catch (const OperatorFailure& refusal) {
            failure = refusal.what();
        }
        // A report that passes leaves failure empty, which is what each complete case expects.
        EXPECT_EQ(failure, complete ? "" : "保存的试验报告不完整（磁盘可能已满）：" + report)
            << content.size() << " bytes";
    }
}

// Verifying only reads: a report the office left read-only is as good as any.
TEST(VerifyReport, TakesAReadOnlyReport) {
    const testing::ScratchFolder folder;
    const std::filesystem::path report = folder.path() / "20110704-150309.doc";
    std::filesystem::copy_file(REPORT_TEMPLATE, report);
    // Owner read only; permissions are restored afterwards so that the scratch folder can be
    // removed.
    std::filesystem::permissions(report, std::filesystem::perms::owner_read);
    EXPECT_NO_THROW(verifyReport(report.string()));
    std::filesystem::permissions(report, std::filesystem::perms::owner_all);
}

// Header fields of a damaged or forged file are refused before the reader trusts them: no shift
// past the word's width, no table of sectors larger than the file.
// A template is read piece by piece: a file padded far beyond its streams costs no more reading.
TEST(Word97Reader, ReadsOnlyThePiecesItNeeds) {
    // A Word97Source served from memory that adds up every byte asked for; bytesRead is mutable
    // because read is const.
    class CountingSource final : public Word97Source {
      public:
        explicit CountingSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
        std::uint64_t size() const override { return bytes_.size(); }
        std::vector<std::uint8_t> read(std::uint64_t at, std::size_t count) const override {
            bytesRead += count;
            const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(at);
            return {first, first + static_cast<std::ptrdiff_t>(count)};
        }
        mutable std::size_t bytesRead = 0;

      private:
        std::vector<std::uint8_t> bytes_;
    };
    std::ifstream file(REPORT_TEMPLATE, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const std::size_t templateSize = bytes.size();
    // Zero padding up to 48 MiB (48 << 20 bytes): a reader that walked the whole source would read
    // far more than templateSize.
    bytes.resize(std::size_t{48} << 20);
    const CountingSource padded(std::move(bytes));
    EXPECT_EQ(readWord97(padded).bookmarkNames.size(), 13u);
    // A total within the template's own size shows the padding was never read.
    EXPECT_LE(padded.bytesRead, templateSize);
}

TEST(Word97Reader, RefusesHeadersThatNameImpossibleSizes) {
    std::ifstream file(REPORT_TEMPLATE, std::ios::binary);
    const std::vector<std::uint8_t> template_{std::istreambuf_iterator<char>(file), {}};
    // Copies the template and writes value little-endian over width bytes at offset at; with(0x2C,
    // 2'000'000, 4) writes 80 84 1E 00, since 2,000,000 is 0x1E8480.
    const auto with = [&](std::size_t at, std::uint32_t value, int width) {
        std::vector<std::uint8_t> bytes = template_;
        for (int i = 0; i < width; ++i) {
            bytes.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"sector shift 63", with(0x1E, 63, 2)},
        {"sector shift 0", with(0x1E, 0, 2)},
        {"mini sector shift 40", with(0x20, 40, 2)},
        {"four billion FAT sectors", with(0x2C, 0xFFFFFFFF, 4)},
        {"two million FAT sectors", with(0x2C, 2'000'000, 4)},
        {"four billion DIFAT sectors", with(0x48, 0xFFFFFFFF, 4)},
    };
    for (const auto& [what, bytes] : cases) {
        // Each forged header, labelled by its case, must be refused with runtime_error before any
        // table it names is read.
        EXPECT_THROW(word97BookmarkNames(bytes), std::runtime_error) << what;
    }
}

}  // namespace
}  // namespace velmora
