/*
 * Drives writeReport through a fake office whose log records every call, start and end, and runs
 * it against real template bytes in a scratch folder. The tests pin the order of the steps: each
 * template and folder check throws before any office starts, and every failure after the start
 * still ends the office and leaves the report folder empty. A fixed clock makes report names
 * exact, so the tests can also check how a name that is already taken gets a numbered suffix.
 */
#include "report/report_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "record/record_decoder.h"
#include "record/record_encoder.h"
#include "report/report_fields.h"
#include "report/report_path.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/template_bytes.h"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A fixed clock gives every report a known stem: 2011-07-04 15:03:09 becomes the stamp
// 20110704-150309.
constexpr LocalTime exportTime{2011, 7, 4, 15, 3, 9};

// The names are sorted, so ElementsAre comparisons do not depend on the order in which the
// directory lists its entries.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder holding a template and its report folder, a record to export and a fake office.
class WriteReport : public ::testing::Test {
  protected:
    // Copies the real template into the scratch folder as bg.doc, so tests can overwrite or remove
    // it freely. The record is row 0 of a table decoded from the bytes of a default RecordFields.
    WriteReport() {
        std::filesystem::copy_file(REPORT_TEMPLATE, templateFile());
        RecordTable table;
        const auto bytes = RecordFields{}.bytes();
        decodeRecord(bytes, 0, table, 0);
        record = table.row(0);
    }

    // The report folder temp is not made here, so each write must create it, and a test can tell
    // from its absence that prepareReportFolder was never reached.
    std::string write() {
        return writeReport(record, (folder.path() / "bg.doc").string(), temp().string(),
                           testing::fakeOffice(log), [] { return exportTime; });
    }

    std::filesystem::path temp() const { return folder.path() / "temp"; }
    std::filesystem::path templateFile() const { return folder.path() / "bg.doc"; }

    // The failure of a write, for its message.
    std::string failureOfWrite() {
        // Returns the message of any exception, or "no failure", so that EXPECT_EQ can compare
        // whole messages and still show a write that succeeded.
        try {
            write();
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "no failure";
    }

    testing::ScratchFolder folder;
    TestRecord record;
    testing::OfficeLog log;
};

// Expected order: open the template, then goto and type for each field in reportFields order, then
// save as report.doc in the office's own save folder, and quit last. The office is ended once, and
// the template's bytes are left unchanged.
TEST_F(WriteReport, TypesEveryFieldAtItsBookmarkThenSavesUnderTheStampAndQuits) {
    const std::string report = write();

    const std::string expectedPath = (temp() / "20110704-150309.doc").string();
    EXPECT_EQ(report, expectedPath);
    std::vector<std::string> expected{"open " + (folder.path() / "bg.doc").string()};
    for (const ReportField& field : reportFields(record)) {
        expected.push_back("goto " + field.bookmark);
        expected.push_back("type " + field.text);
    }
    expected.push_back("save " + joinPath(log.saveFolder, "report.doc"));
    expected.push_back("quit");
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.ended, 1);
    EXPECT_EQ(contentOf(templateFile()), contentOf(REPORT_TEMPLATE));
}

// Text appended to the first report shows that it is not written over. Writes in the same second
// take suffixes: 20110704-150309.doc, then -2 and -3.
TEST_F(WriteReport, SecondReportOfTheSameSecondGetsItsOwnName) {
    std::filesystem::create_directory(temp());
    const std::string first = write();
    std::ofstream(first, std::ios::app) << "first report, kept";
    const std::string second = write();
    const std::string third = write();

    EXPECT_EQ(std::filesystem::path(second).filename(), "20110704-150309-2.doc");
    EXPECT_EQ(std::filesystem::path(third).filename(), "20110704-150309-3.doc");
    EXPECT_THAT(contentOf(first), HasSubstr("first report, kept"));
    EXPECT_THAT(contentOf(second), HasSubstr("012-345"));
}

// Neither Documents nor Velmora exists yet, so create_directories has to make both levels.
TEST_F(WriteReport, ReportFolderIsMadeWithItsMissingParents) {
    const auto documents = folder.path() / "Documents" / "Velmora";
    const std::string report =
        writeReport(record, (folder.path() / "bg.doc").string(), documents.string(),
                    testing::fakeOffice(log), [] { return exportTime; });
    EXPECT_EQ(report, (documents / "20110704-150309.doc").string());
    EXPECT_THAT(filesIn(documents), ElementsAre("20110704-150309.doc"));
}

// requireTemplate runs before prepareReportFolder, so a missing template leaves even the report
// folder uncreated.
TEST_F(WriteReport, MissingTemplateStartsNoOfficeAndWritesNothing) {
    std::filesystem::remove(folder.path() / "bg.doc");
    try {
        write();
        FAIL() << "no failure";
    } catch (const OperatorFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("找不到报告模板"));
        EXPECT_THAT(failure.what(), HasSubstr((folder.path() / "bg.doc").string()));
    }
    EXPECT_EQ(log.started, 0);
    EXPECT_FALSE(std::filesystem::exists(temp()));
}

#ifndef _WIN32
// Pipes, devices, other users and their links: POSIX file systems.

// A pipe would hold the export up for ever, a device feed it without end.
TEST_F(WriteReport, TemplateThatIsNoPlainFileIsRefusedNamingItAndStartsNoOffice) {
    const auto file = folder.path() / "bg.doc";
    // symlink_status lets each of these pass the exists check, including the link, which is judged
    // by itself. is_regular_file follows the link to the character device /dev/zero and refuses it
    // there.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds{
        {"pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(file); }},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
    };
    for (const auto& [kind, make] : kinds) {
        // remove_all is needed because the previous kind may have been a folder.
        std::filesystem::remove_all(file);
        make();
        try {
            write();
            ADD_FAILURE() << kind << ": no failure";
        } catch (const OperatorFailure& failure) {
            EXPECT_THAT(failure.what(), HasSubstr("报告模板不是普通文件：" + file.string()))
                << kind;
        }
    }
    EXPECT_EQ(log.started, 0);
    EXPECT_FALSE(std::filesystem::exists(temp()));
}

// In a folder everyone writes to, another user's link may lead anywhere: the kernel follows it
// only for its owner, and so does the export. Our own link there is followed.
TEST_F(WriteReport, ReportFolderThroughAnotherUsersLinkInASharedFolderIsRefused) {
    // Only root can give a link another owner with lchown.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    const auto shared = folder.path() / "shared";
    const auto target = folder.path() / "target";
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(target);
    // Writable by all and sticky, as /tmp is, which is the kind of parent the link check looks
    // for.
    std::filesystem::permissions(shared,
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const auto planted = shared / "reports";
    std::filesystem::create_directory_symlink(target, planted);
    // The link now has an owner that differs both from the running user (root) and from the shared
    // folder's owner (also root). Both conditions hold, so the check refuses the path.
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    try {
        // The check walks each component with lstat, so the link is caught even though sub does
        // not exist yet and nothing has been created under target.
        writeReport(record, templateFile().string(), (planted / "sub").string(),
                    testing::fakeOffice(log), [] { return exportTime; });
        ADD_FAILURE() << "no failure";
    } catch (const OperatorFailure& failure) {
        EXPECT_THAT(failure.what(),
                    HasSubstr("报告文件夹经过另一个用户放在公共文件夹中的符号链接，不予使用：" +
                              (planted / "sub").string()));
    }
    EXPECT_EQ(log.started, 0);
    EXPECT_THAT(filesIn(target), IsEmpty());

    // Once the link belongs to root, its owner is the running user and it is followed: the report
    // lands in target through the link.
    ASSERT_EQ(lchown(planted.c_str(), 0, 0), 0);
    EXPECT_EQ(writeReport(record, templateFile().string(), planted.string(),
                          testing::fakeOffice(log), [] { return exportTime; }),
              (planted / "20110704-150309.doc").string());
    EXPECT_THAT(filesIn(target), ElementsAre("20110704-150309.doc"));
}
#endif

// Every case must fail with the exact message and no office start: empty, plain text, 4 KiB of
// bytes from a fixed seed (9, so reruns match), the first half of the real template, and its
// 512-byte compound-file header followed by filler.
TEST_F(WriteReport, TemplateThatIsNotAWord97DocumentStartsNoOffice) {
    const std::string word97 = contentOf(REPORT_TEMPLATE);
    std::string randomBytes(4096, '\0');
    std::minstd_rand random(9);
    std::generate(randomBytes.begin(), randomBytes.end(), [&] { return char(random()); });
    const std::string notWord97[] = {
        "",
        "sybh sysj dydy sydy dydl syq xzpl dldg jlbb dldr nysj syfs syrq\n",
        randomBytes,
        word97.substr(0, word97.size() / 2),
        // A compound file's signature before plain bytes.
        word97.substr(0, 512) + std::string(4096, 'x'),
    };
    for (const std::string& content : notWord97) {
        std::ofstream(templateFile(), std::ios::binary) << content;
        EXPECT_EQ(failureOfWrite(), "报告模板不是 Word 97 文档：" + templateFile().string())
            << content.size() << " bytes";
        EXPECT_EQ(log.started, 0);
        EXPECT_FALSE(std::filesystem::exists(temp()));
    }
}

// Found by our own reader before any office starts: a missing bookmark costs no office start, a
// linked picture is never fetched, and a huge file with a sound header is refused unread.
TEST_F(WriteReport, TemplateMissingABookmarkLinkingOutOrFarTooLargeStartsNoOffice) {
    // Renaming nysj to nysx in the file removes one of the report's bookmarks, and the template's
    // own reader names it.
    const std::string word97 = contentOf(REPORT_TEMPLATE);
    std::ofstream(templateFile(), std::ios::binary)
        << testing::withBookmarkRenamed(word97, "nysj", "nysx");
    EXPECT_EQ(failureOfWrite(), "报告模板中缺少书签 nysj。");

    // A template with an INCLUDEPICTURE field is refused by its field type.
    std::filesystem::copy_file(TEST_TEMPLATES "/external-picture.doc", templateFile(),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(failureOfWrite(),
              "报告模板引用了外部内容（INCLUDEPICTURE），不能使用：" + templateFile().string());

    std::filesystem::copy_file(REPORT_TEMPLATE, templateFile(),
                               std::filesystem::copy_options::overwrite_existing);
    // A sparse 2 GiB file keeps a sound header but is over the 64 MiB limit, so it is refused
    // without being read.
    std::filesystem::resize_file(templateFile(), std::uintmax_t{2} << 30);  // sparse
    EXPECT_EQ(failureOfWrite(), "报告模板不是 Word 97 文档：" + templateFile().string());
    EXPECT_EQ(log.started, 0);
    EXPECT_FALSE(std::filesystem::exists(temp()));
}

// Judged by what an office acts on, whatever the text says: the field's type in the field tables,
// a picture linked from a drawing shape (as a picture anchored to a paragraph, a character or the
// page is saved, with no field), a VBA project, OLE objects. A link to a web page, or a picture
// held in the file, fetches nothing.
TEST_F(WriteReport, TemplateBringingInOutsideContentStartsNoOffice) {
    // Each case names what the message must report in its brackets. The picture cases are caught
    // from what follows the picture, not from the instruction text.
    const std::string word97 = contentOf(REPORT_TEMPLATE);
    const std::string externalPicture = contentOf(TEST_TEMPLATES "/external-picture.doc");
    const std::string linkedPicture = "链接的图片 http://127.0.0.1:65000/picture.png";
    const struct {
        std::string name;
        std::string content;
        std::string found;
    } cases[] = {
        {"instruction word changed",
         testing::withTextReplaced(externalPicture, "INCLUDEPICTURE", "XNCLUDEPICTURE"),
         "INCLUDEPICTURE"},
        // A picture placed in the text keeps its link after its header, field or no field: here
        // the field's type is made HYPERLINK (its marks in the field table) and its word changed.
        {"inline, without its field",
         testing::withBytesReplaced(
             testing::withTextReplaced(externalPicture, "INCLUDEPICTURE", "XNCLUDEPICTURE"),
             std::string("\x13\x43\x14\xFF\x15\x80", 6),
             std::string("\x13\x58\x14\xFF\x15\x80", 6)),
         linkedPicture},
        {"paragraph", contentOf(TEST_TEMPLATES "/linked-picture-paragraph.doc"), linkedPicture},
        {"character", contentOf(TEST_TEMPLATES "/linked-picture-character.doc"), linkedPicture},
        {"page", contentOf(TEST_TEMPLATES "/linked-picture-page.doc"), linkedPicture},
        {"VBA", testing::withStreamMadeStorage(word97, "\001CompObj", "Macros"), "VBA 宏"},
        {"OLE", testing::withStreamMadeStorage(word97, "\001CompObj", "ObjectPool"), "OLE 对象"},
    };
    for (const auto& [name, content, found] : cases) {
        // trunc makes each case replace the last one whole.
        std::ofstream(templateFile(), std::ios::binary | std::ios::trunc) << content;
        EXPECT_EQ(failureOfWrite(),
                  "报告模板引用了外部内容（" + found + "），不能使用：" + templateFile().string())
            << name;
    }
    EXPECT_EQ(log.started, 0);
    EXPECT_FALSE(std::filesystem::exists(temp()));

    // A web link and an embedded picture are accepted. The office starts once for each, so started
    // reaches 2, because all the refused cases above started none.
    for (const std::string accepted : {"hyperlink.doc", "embedded-picture.doc"}) {
        std::filesystem::copy_file(TEST_TEMPLATES "/" + accepted, templateFile(),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(failureOfWrite(), "no failure") << accepted;
    }
    EXPECT_EQ(log.started, 2);
}

// The fake office cuts the saved file short at 0 bytes, at 512, at half the template's size and at
// all but 512 bytes. checkSavedReport runs after quit, so quit is the last call. The message names
// the report folder, and temp stays empty because publishing is never reached.
TEST_F(WriteReport, IncompleteSavedReportIsRemovedAndTold) {
    const std::size_t templateSize = contentOf(REPORT_TEMPLATE).size();
    for (const std::size_t savedBytes :
         {std::size_t{0}, std::size_t{512}, templateSize / 2, templateSize - 512}) {
        log.savedBytesLimit = savedBytes;
        EXPECT_EQ(failureOfWrite(), "保存的试验报告不完整（磁盘可能已满）：" + temp().string())
            << savedBytes << " bytes saved";
        EXPECT_EQ(log.calls.back(), "quit");
        EXPECT_THAT(filesIn(temp()), IsEmpty());
    }
}

// A plain file where the folder should be makes create_directories fail. The file must still hold
// its text afterwards.
TEST_F(WriteReport, ReportFolderThatCannotBeMadeStartsNoOffice) {
    // A file where the folder should be defeats root as well.
    std::ofstream(temp()) << "not a folder";
    try {
        write();
        FAIL() << "no failure";
    } catch (const OperatorFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("无法在报告文件夹中写入试验报告"));
    }
    EXPECT_EQ(log.started, 0);
    EXPECT_EQ(contentOf(temp()), "not a folder");
}

// The fake office throws its own OfficeFailure at goto nysj. That is the last call, the office is
// still ended once, and nothing is published.
TEST_F(WriteReport, MissingBookmarkEndsTheOfficeAndLeavesNoReport) {
    log.missingBookmark = "nysj";
    try {
        write();
        FAIL() << "no failure";
    } catch (const OfficeFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("nysj"));
    }
    EXPECT_EQ(log.calls.back(), "goto nysj");
    EXPECT_EQ(log.ended, 1);
    EXPECT_THAT(filesIn(temp()), IsEmpty());
}

// A pointer to a member picks each refusal flag in turn. A fresh log each round makes the ended
// count start again from zero.
TEST_F(WriteReport, RefusedSaveOrQuitLeavesNoReport) {
    for (bool testing::OfficeLog::*refusal :
         {&testing::OfficeLog::saveFails, &testing::OfficeLog::quitFails}) {
        testing::OfficeLog refusing;
        refusing.*refusal = true;
        log = refusing;
        EXPECT_THROW(write(), OfficeFailure);
        EXPECT_EQ(log.ended, 1);
        EXPECT_THAT(filesIn(temp()), IsEmpty());
    }
}

// prepareReportFolder has already made temp when the starter throws, so temp exists but is empty,
// and the scratch folder holds only bg.doc and temp.
TEST_F(WriteReport, OfficeThatCannotStartWritesNothing) {
    EXPECT_THROW(writeReport(record, (folder.path() / "bg.doc").string(), temp().string(),
                             []() -> std::unique_ptr<OfficeAutomation> {
                                 throw OfficeFailure("没有找到可用的办公软件");
                             }),
                 OfficeFailure);
    EXPECT_THAT(filesIn(temp()), IsEmpty());
    EXPECT_THAT(filesIn(folder.path()), ElementsAre("bg.doc", "temp"));
}

}  // namespace
}  // namespace velmora
