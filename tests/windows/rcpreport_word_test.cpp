// rcpreport.exe as the operator runs it on Windows, from folders under Chinese names, against the
// scripted Word registered as Word: the reports of a few records of the sample in one Word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "record/backup_import.h"
#include "report/report_fields.h"
#include "report/report_session.h"
#include "support/file_content.h"
#include "support/program_copy.h"
#include "support/scratch_folder.h"
#include "support/started_program.h"
#include "system/utf8_path.h"
#include "windows/scripted_word_registration.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::contentOf;
using ::testing::HasSubstr;

std::size_t linesStartingWith(const fs::path& log, const std::string& start) {
    std::ifstream in(log);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.starts_with(start) ? 1 : 0;
    }
    return count;
}

// The sample's record of a sequence number of the list.
TestRecord sampleRecord(int number) {
    RecordTable table;
    CounterOnlyView view;
    scanRecords(*readBackupFile(SAMPLE_BACKUP), table, view);
    return table.row(number - 1);
}

// A copied program folder with the template, as the operator's, the sample as a backup under a
// Chinese name and the scripted Word registered as Word, all in a scratch folder.
class RcpreportThroughWord : public ::testing::Test {
  protected:
    RcpreportThroughWord() {
        fs::create_directories(programFolder());
        fs::create_directories(backup().parent_path());
        testing::copyProgram(RCPREPORT, programFolder() / "rcpreport.exe");
        fs::copy_file(REPORT_TEMPLATE, programFolder() / "bg.doc");
        fs::copy_file(SAMPLE_BACKUP, backup());
    }

    // One Word was started, and it has quit and ended; one that has not is ended here, so that it
    // cannot hold the test runner's output open.
    ~RcpreportThroughWord() override {
        EXPECT_EQ(linesStartingWith(calls(), "started"), 1u);
        EXPECT_EQ(linesStartingWith(calls(), "Application.Quit("), 1u);
        std::ifstream log(calls());
        std::string started;
        DWORD wordProcess = 0;
        log >> started >> wordProcess;
        if (const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, wordProcess);
            process != nullptr) {
            if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "Word left running after:\n" << contentOf(calls());
                TerminateProcess(process, 1);
            }
            CloseHandle(process);
        }
    }

    fs::path programFolder() const { return scratch.path() / u8"调频谐振 程序"; }
    fs::path backup() const { return scratch.path() / u8"现场 数据" / u8"试验 备份.rcp"; }
    fs::path reports() const { return scratch.path() / u8"试验 报告"; }
    fs::path calls() const { return scratch.path() / "calls.log"; }

    std::unique_ptr<testing::StartedProgram> start(const std::vector<std::string>& args) const {
        return std::make_unique<testing::StartedProgram>(
            programFolder() / "rcpreport.exe", args, std::map<std::string, std::string>{},
            fs::path(), scratch.path() / "stdout", scratch.path() / "stderr");
    }

    std::string out() const { return contentOf(scratch.path() / "stdout"); }
    std::string err() const { return contentOf(scratch.path() / "stderr"); }

    testing::ScratchFolder scratch;

  private:
    const testing::WordInterfaceRegistration wordInterface_{scratch.path() / "word.tlb"};
    const testing::ScriptedWordRegistration word_{L"\"" + fs::absolute(SCRIPTED_WORD).wstring() +
                                                  L"\" --log \"" + calls().wstring() + L"\""};
};

TEST_F(RcpreportThroughWord, WritesVerifiedReportsOfTheSampleInOneWordSession) {
    const auto rcpreport = start({"-o", utf8Path(reports()), "--pdf", utf8Path(backup()), "2-4"});
    ASSERT_EQ(rcpreport->exitStatus(120s), 0) << err();

    std::string listed;
    for (const int number : {2, 3, 4}) {
        const TestRecord record = sampleRecord(number);
        const std::string report = utf8Path(reports() / fs::path(testReportName(record)));
        listed += report + ".doc\n" + report + ".pdf\n";
        std::string typed;
        for (const ReportField& field : reportFields(record)) {
            typed += field.text + "\n";
        }
        // The scripted Word saves the opened template with the texts typed into it after it.
        EXPECT_EQ(contentOf(fileSystemPath(report + ".doc")), contentOf(REPORT_TEMPLATE) + typed);
        EXPECT_EQ(contentOf(fileSystemPath(report + ".pdf")), "%PDF-1.4\n" + typed + "%%EOF\n");
    }
    EXPECT_EQ(out(), listed);
    EXPECT_THAT(err(), HasSubstr("rcpreport: 3/3 第 004 条记录（"));
    EXPECT_EQ(std::distance(fs::directory_iterator(reports()), fs::directory_iterator()), 6);
    EXPECT_EQ(linesStartingWith(calls(), "Documents.Open("), 3u);
}

// Ctrl+C in the middle of the sample: Word quits after the call under way, the reports listed
// are kept and nothing else is left.
TEST_F(RcpreportThroughWord, CtrlCQuitsWordAndKeepsTheFinishedReports) {
    const auto rcpreport = start({"-o", utf8Path(reports()), utf8Path(backup())});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (out().empty() && std::chrono::steady_clock::now() < deadline &&
           !rcpreport->endsWithin(5ms)) {
    }
    rcpreport->interrupt(CTRL_C_EVENT);
    ASSERT_EQ(rcpreport->exitStatus(120s), 130) << err();

    std::vector<std::string> listed;
    std::istringstream lines(out());
    for (std::string line; std::getline(lines, line);) {
        listed.push_back(line);
    }
    EXPECT_THAT(listed.size(), ::testing::AllOf(::testing::Ge(1u), ::testing::Lt(36u)));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(reports())) {
        written.push_back(utf8Path(entry.path()));
    }
    EXPECT_THAT(written, ::testing::UnorderedElementsAreArray(listed));
    EXPECT_THAT(err(),
                HasSubstr("已中断；已完成的 " + std::to_string(listed.size()) + " 份报告保留"));
}

}  // namespace
}  // namespace velmora
