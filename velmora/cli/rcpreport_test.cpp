// rcpreport run as a process, with the fake office in place of the installed one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/rcpreport.h"
#include "cli/rcpreport_test_support.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/template_bytes.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::contentOf;
using ::testing::ElementsAre;
using testing::filesIn;
using testing::firstName;
using ::testing::HasSubstr;
using testing::Rcpreport;
using testing::secondName;
using testing::threeTests;

TEST_F(Rcpreport, NamesEachReportAfterItsTestNeverOverwritingInOneOfficeSession) {
    fs::create_directories(reports());
    // An earlier report already holds the first name, so the first test becomes "-2". The third
    // test shares the first test's date, time and number, so it becomes "-3". The earlier file
    // must come through unchanged.
    std::ofstream(reports() / (std::string(firstName) + ".doc")) << "an earlier report";

    // Any file made and removed in the program's folder would change its time.
    const auto programFolderChanged = fs::last_write_time(programFolder());
    // With --pdf, each record gives a .doc and a .pdf, and both are listed on stdout before the
    // next record starts.
    EXPECT_EQ(run({"-o", reports().string(), "--pdf", backup().string()}), batchOk) << err();
    EXPECT_EQ(fs::last_write_time(programFolder()), programFolderChanged) << "written into";

    const std::string a2 = (reports() / firstName).string() + "-2";
    const std::string b = (reports() / secondName).string();
    const std::string a3 = (reports() / firstName).string() + "-3";
    // Records are listed in backup order (first, second, third), not grouped by name.
    EXPECT_EQ(out(), a2 + ".doc\n" + a2 + ".pdf\n" + b + ".doc\n" + b + ".pdf\n" + a3 + ".doc\n" +
                         a3 + ".pdf\n");
    EXPECT_EQ(contentOf(reports() / (std::string(firstName) + ".doc")), "an earlier report");
    // One start and one end for three reports: the office session is kept across every report of
    // the run.
    EXPECT_EQ(officeSessions(), "start\nend\n");
    // The fake office saves the template with the texts typed at its bookmarks after it, one a
    // line, starting afresh from the template for every report.
    const std::string typed = contentOf(b + ".doc").substr(fs::file_size(REPORT_TEMPLATE));
    EXPECT_THAT(typed, ::testing::StartsWith("012-346\n2011-07-04 14:30:15\n120V\n"));
    // One line per bookmark text, so 13 texts are typed for each report.
    EXPECT_EQ(std::count(typed.begin(), typed.end(), '\n'), 13);
    // The fake office's PDF is a header line followed by the same typed texts.
    EXPECT_THAT(contentOf(b + ".pdf"), ::testing::StartsWith("%PDF-1.4\n012-346\n"));
}

TEST_F(Rcpreport, WritesBesideTheProgramByDefaultAndOnlyTheSelectedRecords) {
    // "--" ends the options. With no -o, reports go to "temp" in the program's folder, and "2"
    // selects only the second test.
    EXPECT_EQ(run({"--", backup().string(), "2"}), batchOk) << err();
    EXPECT_THAT(filesIn(programFolder() / "temp"), ElementsAre(std::string(secondName) + ".doc"));
    // The progress line on stderr counts selected records (1/1) and names the record by its list
    // number and its test number.
    EXPECT_THAT(err(), HasSubstr("rcpreport: 1/1 第 002 条记录（012-346）"));
}

TEST_F(Rcpreport, AFailedReportIsNamedAndTheOthersKept) {
    // The fake office fails to save the record whose number is 012-346; the run goes on and ends
    // with batchSomeFailed.
    EXPECT_EQ(run({"-o", reports().string(), backup().string()},
                  {{"VELMORA_FAKE_OFFICE_FAIL_SAVING", "012-346"}}),
              batchSomeFailed);
    // The failed record takes no name slot: the third test still gets "-2" after the first test's
    // report.
    EXPECT_THAT(filesIn(reports()),
                ElementsAre(std::string(firstName) + "-2.doc", std::string(firstName) + ".doc"));
    EXPECT_THAT(err(), HasSubstr("rcpreport: 第 002 条记录（012-346）失败：无法保存试验报告："));
    EXPECT_THAT(err(), HasSubstr("3 份报告中有 1 份失败"));
    // The office that failed is replaced for the next report.
    EXPECT_EQ(officeSessions(), "start\nend\nstart\nend\n");
}

TEST_F(Rcpreport, CannotRunWithoutBackupRecordsTemplateOrOffice) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::string message;
    };
    const std::string missingBackup = (scratch.path() / "missing.rcp").string();
    // Each case must end with batchCannotRun, give its reason on stderr and list nothing on
    // stdout.
    const Case cases[] = {
        {"no file", {}, {}, "用法：rcpreport"},
        {"unknown option", {"--word", backup().string()}, {}, "用法：rcpreport"},
        {"-o without folder", {backup().string(), "-o"}, {}, "用法：rcpreport"},
        {"three operands", {backup().string(), "1", "2"}, {}, "用法：rcpreport"},
        {"missing backup", {missingBackup}, {}, "rcpreport: 无法读取 " + missingBackup + "："},
        {"record off the list",
         {backup().string(), "1,4"},
         {},
         "RECORDS：第 4 条记录不在列表中（1-3）"},
        {"no office",
         {backup().string()},
         {{"VELMORA_FAKE_OFFICE_NONE", "1"}},
         "没有找到可用的办公软件"},
    };
    for (const Case& c : cases) {
        // run() rewrites the stdout and stderr files on each start, so each case is checked on its
        // own output.
        EXPECT_EQ(run(c.args, c.environment), batchCannotRun) << c.name;
        EXPECT_THAT(err(), HasSubstr(c.message)) << c.name;
        EXPECT_EQ(out(), "") << c.name;
    }
    // A template whose bookmark syrq is renamed lacks that bookmark, and is refused before any
    // office starts.
    std::ofstream(programFolder() / "bg.doc", std::ios::binary)
        << testing::withBookmarkRenamed(contentOf(REPORT_TEMPLATE), "syrq", "syrx");
    EXPECT_EQ(run({backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("报告模板中缺少书签 syrq。"));
    // A text file in place of the template is refused as not being a Word 97 document.
    std::ofstream(programFolder() / "bg.doc") << "plain text";
    EXPECT_EQ(run({backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("报告模板不是 Word 97 文档："));
    // Neither beside the program nor in any data folder: the last place looked at is named.
    fs::remove(programFolder() / "bg.doc");
    // With bg.doc removed and the data folders pointed at folders that do not exist, no template
    // is found anywhere.
    const fs::path data = scratch.path() / "no-data";
    EXPECT_EQ(run({backup().string()}, {{"XDG_DATA_HOME", (data / "user").string()},
                                        {"XDG_DATA_DIRS", (data / "system").string()}}),
              batchCannotRun);
#ifdef _WIN32
    // Windows' own folders, which the test leaves as they are.
    EXPECT_THAT(err(), HasSubstr("找不到报告模板："));
    // On Windows only the tail of the last path looked at is checked, since the folders in front
    // of it are the system's.
    EXPECT_THAT(err(), HasSubstr("\\velmora\\bg.doc\n"));
#else
    // On Linux the last place looked at is the system data folder named in XDG_DATA_DIRS.
    EXPECT_THAT(err(),
                HasSubstr("找不到报告模板：" + (data / "system" / "velmora" / "bg.doc").string()));
#endif
    // None of the failed runs may leave a report behind in the default folder.
    EXPECT_TRUE(!fs::exists(programFolder() / "temp") || fs::is_empty(programFolder() / "temp"));
    // The office log stays empty: every check above fails before the office is started.
    EXPECT_EQ(officeSessions(), "");
}

TEST_F(Rcpreport, AnInterruptionEndsTheOfficeKeepsFinishedReportsAndRemovesTheOneInProgress) {
    std::vector<RecordFields> records(5);
    // Five records numbered 012-300 to 012-304, all with the same date and time, so names differ
    // only by number.
    for (std::uint16_t i = 0; i < records.size(); ++i) {
        records[i].numberPart2 = static_cast<std::uint16_t>(300 + i);
    }
    writeBackup(records);
    // The same run is repeated once for each kind of interruption, from a fresh reports folder and
    // office log.
    for (const auto& [name, interruption] : testing::operatorInterruptions()) {
        SCOPED_TRACE(name);
        fs::remove_all(reports());
        fs::remove(officeLog());
        // The save pause slows the fake office's saves, so the run is still busy when it is
        // interrupted.
        const auto program = start({"-o", reports().string(), backup().string()},
                                   {{"VELMORA_FAKE_OFFICE_SAVE_PAUSE", "400"}});
        // This returns once the first report is listed and the office has started saving the
        // second one.
        awaitSaveAfter(reports() / "20110704-093015-012-300.doc");
        program->interrupt(interruption);
        // The run stops after the office call under way and ends with batchInterrupted.
        EXPECT_EQ(program->exitStatus(60s), batchInterrupted);
        // Only the finished first report stays; the second, in progress, is removed.
        EXPECT_THAT(filesIn(reports()), ElementsAre("20110704-093015-012-300.doc"));
        EXPECT_EQ(out(), (reports() / "20110704-093015-012-300.doc").string() + "\n");
        EXPECT_THAT(err(), HasSubstr("已中断；已完成的 1 份报告保留"));
        // The office is ended in an orderly way despite the interruption: its log shows both start
        // and end.
        EXPECT_EQ(officeSessions(), "start\nend\n");
    }
}

// A second Ctrl+C does not wait for the office, yet the report it cut short goes too.
TEST_F(Rcpreport, ASecondSignalEndsTheRunAtOnceAndRemovesTheReportInProgress) {
    std::vector<RecordFields> records(3);
    for (std::uint16_t i = 0; i < records.size(); ++i) {
        records[i].numberPart2 = static_cast<std::uint16_t>(300 + i);
    }
    writeBackup(records);
    // A longer save pause keeps the office busy on the second record while both signals arrive.
    const auto program = start({"-o", reports().string(), "--pdf", backup().string()},
                               {{"VELMORA_FAKE_OFFICE_SAVE_PAUSE", "2000"}});
    // Waiting past the first record's .pdf puts the run in the middle of saving record 012-301.
    awaitSaveAfter(reports() / "20110704-093015-012-300.pdf");
    // The office's folder must hold a file, so that its removal below is what gets checked.
    ASSERT_FALSE(savedByTheOffice().empty());
    const auto [first, second] = testing::twoInterruptions();
    program->interrupt(first);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The second interruption is repeated until the program ends, or for at most 60 s, as a single
    // one may arrive before the first has been taken.
    do {
        program->interrupt(second);
    } while (!program->endsWithin(100ms) && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(program->exitStatus(1s), batchInterrupted);
    // Record 012-300 was finished, so its .doc and .pdf both stay.
    EXPECT_THAT(filesIn(reports()),
                ElementsAre("20110704-093015-012-300.doc", "20110704-093015-012-300.pdf"));
    // The office's own folder stays for the next run to clear; the report's files are gone.
    EXPECT_THAT(savedByTheOffice(), ::testing::IsEmpty());
    // Ended before the office was.
    EXPECT_EQ(officeSessions(), "start\n");
}

TEST_F(Rcpreport, HelpExplainsItAll) {
    EXPECT_EQ(run({"--help"}), batchOk);
    // Each of these texts must appear in the help, which goes to stdout.
    for (const char* needle : {"RECORDS", "-o 文件夹", "--pdf", "-2、-3", "130", "Ctrl+C"}) {
        EXPECT_THAT(out(), HasSubstr(needle));
    }
}

TEST_F(Rcpreport, NamesAnUnknownOptionAndTellsItsVersion) {
    EXPECT_EQ(run({"-x", backup().string()}), batchCannotRun);
    // The unknown option is named on stderr, so the reader knows which argument was wrong.
    EXPECT_THAT(err(), HasSubstr("rcpreport: 未知的选项 -x\n"));
    EXPECT_EQ(run({"--version"}), batchOk);
    // --version prints the program name, the product name and VELMORA_VERSION, and nothing else.
    EXPECT_EQ(out(), "rcpreport (Velmora) " VELMORA_VERSION "\n");
}

// stdout and stderr on one terminal: every path the run lists starts a line of its own, and the
// bar is drawn again beneath it.
TEST(RcpreportOnATerminal, EachWrittenPathStandsOnALineOfItsOwn) {
    testing::ScratchFolder scratch;
    const auto bytes = backupFileBytes(threeTests());
    std::ofstream(scratch.path() / "day.rcp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    testing::OfficeLog log;
    // This is an in-process run with the terminal flag set. It is given no interrupt flag and no
    // files-in-progress list, and its template and folder come from a fixed ReportLocations.
    const BatchSetting setting{
        [&](bool) {
            return ReportLocations{REPORT_TEMPLATE, (scratch.path() / "reports").string()};
        },
        testing::fakeOffice(log), nullptr, true, nullptr};
    // One stream takes both stdout and stderr, as one terminal would.
    std::ostringstream terminal;
    const std::vector<std::string> args{(scratch.path() / "day.rcp").string()};
    ASSERT_EQ(runRcpreport(args, terminal, terminal, setting), batchOk) << terminal.str();
    const std::string screen = terminal.str();
    const std::string firstPath = (scratch.path() / "reports" / firstName).string() + ".doc\n";
    // "\r\x1b[K" returns to the line's start and erases it. The bar is cleared before the path is
    // written, then drawn again on the next line.
    EXPECT_THAT(screen, HasSubstr("\r\x1b[K" + firstPath + "\r\x1b[K[##########"));
    // The last bar shows 3/3 and ends its line.
    EXPECT_THAT(screen, ::testing::EndsWith("] 3/3\n"));
}

TEST(TestReportName, DateTimeAndNumberOfTheTest) {
    TestRecord record;
    const std::pair<Column, const char*> texts[] = {
        {Column::year, "2011"},       {Column::month, "07"},        {Column::day, "04"},
        {Column::hour, "09"},         {Column::minute, "30"},       {Column::second, "15"},
        {Column::numberPart1, "012"}, {Column::numberPart2, "345"},
    };
    for (const auto& [column, text] : texts) {
        record[column] = text;
    }
    // The name is year, month and day, then hour, minute and second, then both number parts,
    // joined by dashes.
    EXPECT_EQ(testReportName(record), "20110704-093015-012-345");
    record[Column::year] = "0";
    // A short year is padded with zeros to four digits: "0" gives "0000".
    EXPECT_EQ(testReportName(record), "00000704-093015-012-345");
    record[Column::year] = "65535";
    // A longer year is kept whole, not cut: "65535" gives five digits.
    EXPECT_EQ(testReportName(record), "655350704-093015-012-345");
}

}  // namespace
}  // namespace velmora
