// rcpreport run as a process, with the fake office in place of the installed one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/rcpreport.h"
#include "record/record_encoder.h"
#include "support/child_process.h"
#include "support/fake_office.h"
#include "support/scratch_folder.h"
#include "support/template_bytes.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Three tests: the first and the third share date, time and number.
std::vector<RecordFields> threeTests() {
    std::vector<RecordFields> records(3);
    records[1].numberPart2 = 346;
    records[1].hour = 14;
    return records;
}

constexpr const char* firstName = "20110704-093015-012-345";
constexpr const char* secondName = "20110704-143015-012-346";

// A program folder holding rcpreport (the fake office's) and the template, a backup file and an
// output folder, all in a scratch folder.
class Rcpreport : public ::testing::Test {
  protected:
    Rcpreport() {
        fs::create_directories(program());
        fs::copy_file(RCPREPORT_FAKE_OFFICE, program() / "rcpreport");
        fs::copy_file(REPORT_TEMPLATE, program() / "bg.doc");
        fs::create_directories(officeTemp());
        writeBackup(threeTests());
    }

    fs::path program() const { return scratch.path() / "program"; }
    fs::path backup() const { return scratch.path() / "day.rcp"; }
    fs::path reports() const { return scratch.path() / "reports"; }
    fs::path officeLog() const { return scratch.path() / "office.log"; }
    // The run's temporary folder, where the fake office makes its own folder to save into.
    fs::path officeTemp() const { return scratch.path() / "tmp"; }

    // The files the fake office has saved and that are still in its folder.
    std::vector<std::string> savedByTheOffice() const {
        std::vector<std::string> names;
        for (const auto& folder : fs::directory_iterator(officeTemp())) {
            for (const std::string& name : filesIn(folder.path())) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Waits until the run saves the report after one it has listed as written.
    void awaitSaveAfter(const fs::path& finished) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while ((out().find(finished.string() + "\n") == std::string::npos ||
                savedByTheOffice().empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }

    void writeBackup(const std::vector<RecordFields>& records) {
        const auto bytes = backupFileBytes(records);
        std::ofstream(backup(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Starts the program with its output going to files; its process id.
    pid_t start(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& environment = {}) {
        const std::string out = stdoutFile.string();
        const std::string err = (scratch.path() / "stderr").string();
        const std::string log = officeLog().string();
        const std::string executable = (program() / "rcpreport").string();
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("VELMORA_FAKE_OFFICE_LOG", log.c_str(), 1);
            setenv("TMPDIR", officeTemp().c_str(), 1);
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    static int awaitExit(pid_t pid) {
        const int status = testing::awaitChild(pid, 60s);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int run(const std::vector<std::string>& args,
            const std::map<std::string, std::string>& environment = {}) {
        return awaitExit(start(args, environment));
    }

    std::string out() const { return contentOf(scratch.path() / "stdout"); }
    std::string err() const { return contentOf(scratch.path() / "stderr"); }
    std::string officeSessions() const { return contentOf(officeLog()); }

    testing::ScratchFolder scratch;
    fs::path stdoutFile = scratch.path() / "stdout";
};

TEST_F(Rcpreport, NamesEachReportAfterItsTestNeverOverwritingInOneOfficeSession) {
    fs::create_directories(reports());
    std::ofstream(reports() / (std::string(firstName) + ".doc")) << "an earlier report";

    // Any file made and removed in the program's folder would change its time.
    const auto programFolderChanged = fs::last_write_time(program());
    EXPECT_EQ(run({"-o", reports().string(), "--pdf", backup().string()}), batchOk) << err();
    EXPECT_EQ(fs::last_write_time(program()), programFolderChanged) << "written into";

    const std::string a2 = (reports() / firstName).string() + "-2";
    const std::string b = (reports() / secondName).string();
    const std::string a3 = (reports() / firstName).string() + "-3";
    EXPECT_EQ(out(), a2 + ".doc\n" + a2 + ".pdf\n" + b + ".doc\n" + b + ".pdf\n" + a3 + ".doc\n" +
                         a3 + ".pdf\n");
    EXPECT_EQ(contentOf(reports() / (std::string(firstName) + ".doc")), "an earlier report");
    EXPECT_EQ(officeSessions(), "start\nend\n");
    // The fake office saves the template with the texts typed at its bookmarks after it, one a
    // line, starting afresh from the template for every report.
    const std::string typed = contentOf(b + ".doc").substr(fs::file_size(REPORT_TEMPLATE));
    EXPECT_THAT(typed, ::testing::StartsWith("012-346\n2011-07-04 14:30:15\n120V\n"));
    EXPECT_EQ(std::count(typed.begin(), typed.end(), '\n'), 13);
    EXPECT_THAT(contentOf(b + ".pdf"), ::testing::StartsWith("%PDF-1.4\n012-346\n"));
}

TEST_F(Rcpreport, WritesBesideTheProgramByDefaultAndOnlyTheSelectedRecords) {
    EXPECT_EQ(run({"--", backup().string(), "2"}), batchOk) << err();
    EXPECT_THAT(filesIn(program() / "temp"), ElementsAre(std::string(secondName) + ".doc"));
    EXPECT_THAT(err(), HasSubstr("rcpreport: 1/1 第 002 条记录（012-346）"));
}

TEST_F(Rcpreport, AFailedReportIsNamedAndTheOthersKept) {
    EXPECT_EQ(run({"-o", reports().string(), backup().string()},
                  {{"VELMORA_FAKE_OFFICE_FAIL_SAVING", "012-346"}}),
              batchSomeFailed);
    EXPECT_THAT(filesIn(reports()),
                ElementsAre(std::string(firstName) + "-2.doc", std::string(firstName) + ".doc"));
    EXPECT_THAT(err(), HasSubstr("rcpreport: 第 002 条记录（012-346）失败：无法保存试验报告："));
    EXPECT_THAT(err(), HasSubstr("3 份报告中有 1 份失败"));
    // The office that failed is replaced for the next report.
    EXPECT_EQ(officeSessions(), "start\nend\nstart\nend\n");
}

// A real full disk: a tmpfs with room for one report, in a mount namespace of the run's own. The
// office saves elsewhere; the copy into the full folder fails and leaves nothing.
TEST_F(Rcpreport, ReportsThatDoNotFitOnAFullDiskAreToldAndLeaveNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    fs::create_directories(reports());
    const std::string command =
        "unshare -m sh -c 'mount -t tmpfs -o size=24k none " + reports().string() + " && exec " +
        (program() / "rcpreport").string() + " -o " + reports().string() + " " + backup().string() +
        "' >" + (scratch.path() / "stdout").string() + " 2>" + (scratch.path() / "stderr").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), batchSomeFailed) << err();
    EXPECT_EQ(out(), (reports() / firstName).string() + ".doc\n");
    EXPECT_THAT(err(), HasSubstr("第 002 条记录（012-346）失败：磁盘空间不足，试验报告没有保存：" +
                                 reports().string() + "\n"));
    EXPECT_THAT(savedByTheOffice(), ::testing::IsEmpty());
    EXPECT_THAT(err(), HasSubstr("3 份报告中有 2 份失败"));
}

TEST_F(Rcpreport, CannotRunWithoutBackupRecordsTemplateOrOffice) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::string message;
    };
    const std::string missingBackup = (scratch.path() / "missing.rcp").string();
    // A FIFO nobody writes to would hold the program in open() for good.
    const std::string fifo = (scratch.path() / "fifo.rcp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"no file", {}, {}, "用法：rcpreport"},
        {"unknown option", {"--word", backup().string()}, {}, "用法：rcpreport"},
        {"-o without folder", {backup().string(), "-o"}, {}, "用法：rcpreport"},
        {"three operands", {backup().string(), "1", "2"}, {}, "用法：rcpreport"},
        {"missing backup", {missingBackup}, {}, "：No such file or directory"},
        {"fifo as backup", {fifo}, {}, "rcpreport: 不是普通文件：" + fifo},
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
        EXPECT_EQ(run(c.args, c.environment), batchCannotRun) << c.name;
        EXPECT_THAT(err(), HasSubstr(c.message)) << c.name;
        EXPECT_EQ(out(), "") << c.name;
    }
    std::ofstream(program() / "bg.doc")
        << testing::withBookmarkRenamed(contentOf(REPORT_TEMPLATE), "syrq", "syrx");
    EXPECT_EQ(run({backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("报告模板中缺少书签 syrq。"));
    std::ofstream(program() / "bg.doc") << "plain text";
    EXPECT_EQ(run({backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("报告模板不是 Word 97 文档："));
    // Neither beside the program nor in any data folder: the last place looked at is named.
    fs::remove(program() / "bg.doc");
    const fs::path data = scratch.path() / "no-data";
    EXPECT_EQ(run({backup().string()}, {{"XDG_DATA_HOME", (data / "user").string()},
                                        {"XDG_DATA_DIRS", (data / "system").string()}}),
              batchCannotRun);
    EXPECT_THAT(err(),
                HasSubstr("找不到报告模板：" + (data / "system" / "velmora" / "bg.doc").string()));
    EXPECT_TRUE(!fs::exists(program() / "temp") || fs::is_empty(program() / "temp"));
    EXPECT_EQ(officeSessions(), "");
}

TEST_F(Rcpreport, AnInterruptionEndsTheOfficeKeepsFinishedReportsAndRemovesTheOneInProgress) {
    std::vector<RecordFields> records(5);
    for (std::uint16_t i = 0; i < records.size(); ++i) {
        records[i].numberPart2 = static_cast<std::uint16_t>(300 + i);
    }
    writeBackup(records);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        fs::remove_all(reports());
        fs::remove(officeLog());
        const pid_t pid = start({"-o", reports().string(), backup().string()},
                                {{"VELMORA_FAKE_OFFICE_SAVE_PAUSE", "400"}});
        awaitSaveAfter(reports() / "20110704-093015-012-300.doc");
        testing::signalProcess(pid, signal);
        EXPECT_EQ(awaitExit(pid), batchInterrupted) << signal;
        EXPECT_THAT(filesIn(reports()), ElementsAre("20110704-093015-012-300.doc")) << signal;
        EXPECT_EQ(out(), (reports() / "20110704-093015-012-300.doc").string() + "\n");
        EXPECT_THAT(err(), HasSubstr("已中断；已完成的 1 份报告保留"));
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
    const pid_t pid = start({"-o", reports().string(), "--pdf", backup().string()},
                            {{"VELMORA_FAKE_OFFICE_SAVE_PAUSE", "2000"}});
    awaitSaveAfter(reports() / "20110704-093015-012-300.pdf");
    ASSERT_FALSE(savedByTheOffice().empty());
    testing::signalProcess(pid, SIGINT);
    testing::signalProcess(pid, SIGHUP);
    EXPECT_EQ(awaitExit(pid), batchInterrupted);
    EXPECT_THAT(filesIn(reports()),
                ElementsAre("20110704-093015-012-300.doc", "20110704-093015-012-300.pdf"));
    // The office's own folder stays for the next run to clear; the report's files are gone.
    EXPECT_THAT(savedByTheOffice(), ::testing::IsEmpty());
}

TEST_F(Rcpreport, HelpExplainsItAll) {
    EXPECT_EQ(run({"--help"}), batchOk);
    for (const char* needle : {"RECORDS", "-o 文件夹", "--pdf", "-2、-3", "130", "Ctrl+C"}) {
        EXPECT_THAT(out(), HasSubstr(needle));
    }
}

TEST_F(Rcpreport, NamesAnUnknownOptionAndTellsItsVersion) {
    EXPECT_EQ(run({"-x", backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("rcpreport: 未知的选项 -x\n"));
    EXPECT_EQ(run({"--version"}), batchOk);
    EXPECT_THAT(out(), ::testing::MatchesRegex("rcpreport \\(Velmora\\) [0-9.]+\n"));
}

TEST_F(Rcpreport, AListOfWrittenReportsThatStdoutRefusesEndsTheRun) {
    stdoutFile = "/dev/full";
    EXPECT_EQ(run({"-o", reports().string(), backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("rcpreport: 无法把已写成的报告清单写到标准输出：No space left on "
                                 "device"));
    EXPECT_EQ(officeSessions(), "start\nend\n");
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
    const BatchSetting setting{
        [&](bool) {
            return ReportLocations{REPORT_TEMPLATE, (scratch.path() / "reports").string()};
        },
        testing::fakeOffice(log), nullptr, true, nullptr};
    std::ostringstream terminal;
    const std::vector<std::string> args{(scratch.path() / "day.rcp").string()};
    ASSERT_EQ(runRcpreport(args, terminal, terminal, setting), batchOk) << terminal.str();
    const std::string screen = terminal.str();
    const std::string firstPath = (scratch.path() / "reports" / firstName).string() + ".doc\n";
    EXPECT_THAT(screen, HasSubstr("\r\x1b[K" + firstPath + "\r\x1b[K[##########"));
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
    EXPECT_EQ(testReportName(record), "20110704-093015-012-345");
    record[Column::year] = "0";
    EXPECT_EQ(testReportName(record), "00000704-093015-012-345");
    record[Column::year] = "65535";
    EXPECT_EQ(testReportName(record), "655350704-093015-012-345");
}

}  // namespace
}  // namespace velmora
