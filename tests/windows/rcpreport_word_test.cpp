// rcpreport.exe as the operator runs it on Windows, from folders under Chinese names, against the
// scripted Word registered as Word: the reports of a few records of the sample in one Word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

TEST(RcpreportThroughWord, WritesVerifiedReportsOfTheSampleInOneWordSession) {
    testing::ScratchFolder scratch;
    const testing::WordInterfaceRegistration wordInterface(scratch.path() / "word.tlb");
    const fs::path calls = scratch.path() / "calls.log";
    const testing::ScriptedWordRegistration word(L"\"" + fs::absolute(SCRIPTED_WORD).wstring() +
                                                 L"\" --log \"" + calls.wstring() + L"\"");
    // A copied program folder with the template, as the operator's; the sample as a backup.
    const fs::path programFolder = scratch.path() / u8"调频谐振 程序";
    const fs::path backup = scratch.path() / u8"现场 数据" / u8"试验 备份.rcp";
    const fs::path reports = scratch.path() / u8"试验 报告";
    fs::create_directories(programFolder);
    fs::create_directories(backup.parent_path());
    testing::copyProgram(RCPREPORT, programFolder / "rcpreport.exe");
    fs::copy_file(REPORT_TEMPLATE, programFolder / "bg.doc");
    fs::copy_file(SAMPLE_BACKUP, backup);

    testing::StartedProgram rcpreport(programFolder / "rcpreport.exe",
                                      {"-o", utf8Path(reports), "--pdf", utf8Path(backup), "2-4"},
                                      {}, {}, scratch.path() / "stdout", scratch.path() / "stderr");
    ASSERT_EQ(rcpreport.exitStatus(120s), 0) << contentOf(scratch.path() / "stderr");

    std::string listed;
    for (const int number : {2, 3, 4}) {
        const TestRecord record = sampleRecord(number);
        const std::string report = utf8Path(reports / fs::path(testReportName(record)));
        listed += report + ".doc\n" + report + ".pdf\n";
        std::string typed;
        for (const ReportField& field : reportFields(record)) {
            typed += field.text + "\n";
        }
        // The scripted Word saves the opened template with the texts typed into it after it.
        EXPECT_EQ(contentOf(fileSystemPath(report + ".doc")), contentOf(REPORT_TEMPLATE) + typed);
        EXPECT_EQ(contentOf(fileSystemPath(report + ".pdf")), "%PDF-1.4\n" + typed + "%%EOF\n");
    }
    EXPECT_EQ(contentOf(scratch.path() / "stdout"), listed);
    EXPECT_THAT(contentOf(scratch.path() / "stderr"), HasSubstr("rcpreport: 3/3 第 004 条记录（"));
    EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 6);
    // One Word for the three reports, which has quit and ended.
    EXPECT_EQ(linesStartingWith(calls, "started"), 1u);
    EXPECT_EQ(linesStartingWith(calls, "Documents.Open("), 3u);
    EXPECT_EQ(linesStartingWith(calls, "Application.Quit("), 1u);
    std::ifstream log(calls);
    std::string started;
    DWORD wordProcess = 0;
    log >> started >> wordProcess;
    if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, wordProcess); process != nullptr) {
        EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0) << "Word left running";
        CloseHandle(process);
    }
}

}  // namespace
}  // namespace velmora
