/*
 * Tests rcpdump mostly in process through runRcpdump with string streams, and on non-Windows
 * systems also as the built program run by the shell. Each test writes backup bytes built by
 * backupFileBytes from RecordFields into a scratch file. The cases cover list lines, the CSV
 * header and fields, the byte-order mark, "--", CSV quoting, undecodable records, the 3200-record
 * limit, a file without records, bad arguments, read errors and output that cannot be written.
 */
#include "cli/rcpdump.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/record_encoder.h"
#include "support/scratch_folder.h"
#include "system/system_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "support/command_output.h"
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct DumpResult {
    int status;
    std::string out;
    std::string err;
};

class Rcpdump : public ::testing::Test {
  protected:
    void write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(file_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Runs in process, so status, standard output and standard error are compared as whole
    // strings.
    static DumpResult run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = runRcpdump(args, out, err);
        return {status, out.str(), err.str()};
    }

    testing::ScratchFolder scratch_;
    // Declared after scratch_, so it is initialised after the folder exists; reordering the
    // members would read an unconstructed folder.
    const fs::path file_ = scratch_.path() / "day.rcp";
};

// Default fields give " 001  012-345  2011 0704 09 3015"; only numberPart2 and hour change on the
// second line.
TEST_F(Rcpdump, PrintsTheListLines) {
    std::vector<RecordFields> records(2);
    records[1].numberPart2 = 346;
    records[1].hour = 14;
    write(backupFileBytes(records));
    const auto result = run({file_.string()});
    EXPECT_EQ(result.status, dumpOk);
    EXPECT_EQ(result.out,
              " 001  012-345  2011 0704 09 3015\n"
              " 002  012-346  2011 0704 14 3015\n");
    EXPECT_EQ(result.err, "");
}

// The empty field between 345 and 自动方式 is the unknown outcome 7. Every line, the header included,
// ends in CR LF.
TEST_F(Rcpdump, PrintsCsvWithTheSequenceAndNineteenColumns) {
    std::vector<RecordFields> records(1);
    records[0].outcome = 7;  // unknown outcome: an empty field
    write(backupFileBytes(records));
    const auto result = run({"--csv", file_.string()});
    EXPECT_EQ(result.status, dumpOk);
    EXPECT_EQ(result.out,
              "seq,year,month,day,hour,minute,second,numberPart1,numberPart2,result,mode,"
              "frequency,lvOutput,testVoltage,lvCurrent,inductance,capacitance,holdHours,"
              "holdMinutes,holdSeconds\r\n"
              "001,2011,07,04,09,30,15,012,345,,自动方式,50.05HZ,120V,10.50kV,3.5A,45.6H,"
              "7.8uF,0,5,30\r\n");
}

TEST_F(Rcpdump, BomComesFirstWhenAsked) {
    write(backupFileBytes(std::vector<RecordFields>(1)));
    const auto csv = run({"--bom", "--csv", file_.string()});
    EXPECT_EQ(csv.status, dumpOk);
    // Seven bytes are the three-byte mark followed by "seq,".
    EXPECT_EQ(csv.out.substr(0, 7), "\xEF\xBB\xBFseq,");
    const auto list = run({"--bom", file_.string()});
    EXPECT_EQ(list.out, "\xEF\xBB\xBF 001  012-345  2011 0704 09 3015\n");
    EXPECT_EQ(run({"--csv", file_.string()}).out.substr(0, 4), "seq,");
}

TEST(RcpdumpOptionsEnd, DoubleDashLetsAFileNameBeginWithADash) {
    testing::ScratchFolder folder;
    // The working folder changes so that a relative name can begin with '-', which an absolute
    // path never does. It is restored before the checks run.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    const auto bytes = backupFileBytes(std::vector<RecordFields>(1));
    std::ofstream("-d.rcp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::ostringstream out;
    std::ostringstream err;
    const int asFile = runRcpdump(std::vector<std::string>{"--csv", "--", "-d.rcp"}, out, err);
    std::ostringstream refusedErr;
    const int asOption = runRcpdump(std::vector<std::string>{"-d.rcp"}, out, refusedErr);
    // The trailing "--" comes after the options end, so it counts as a second file name and is
    // refused.
    const int secondFile = runRcpdump(std::vector<std::string>{"--", "-d.rcp", "--"}, out, err);
    fs::current_path(previous);

    EXPECT_EQ(asFile, dumpOk) << err.str();
    EXPECT_NE(out.str().find("\r\n001,2011"), std::string::npos);
    EXPECT_EQ(asOption, dumpCannotRun);
    EXPECT_NE(refusedErr.str().find("用法：rcpdump"), std::string::npos);
    EXPECT_EQ(secondFile, dumpCannotRun);
}

// Only commas, quotes and line breaks cause quoting, and an inner quote is doubled.
TEST(CsvField, QuotesOnlyWhereNeeded) {
    EXPECT_EQ(csvField("50.05HZ"), "50.05HZ");
    EXPECT_EQ(csvField(""), "");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
}

TEST_F(Rcpdump, AnUndecodableRecordExitsWithOneAndNamesIt) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    std::vector<RecordFields> wide(3);
    wide[2].hour = 100;
    auto truncated = backupFileBytes(std::vector<RecordFields>(3));
    // Three 40-byte records cut to 110 bytes leave 30 bytes of the third, which is reported as
    // missing byte 32 in holdHours.
    truncated.resize(2 * 40 + 30);
    const Case cases[] = {
        {"too wide", backupFileBytes(wide),
         "rcpdump: 在第 3 条记录（字节偏移 80）处停止：栏 hour 的数值超出它的栏宽\n"},
        {"truncated", truncated,
         "rcpdump: 在第 3 条记录（字节偏移 80）处停止：文件在这条记录中间结束（缺少记录的第 32 "
         "字节，属于栏 holdHours）\n"},
    };
    for (const auto& c : cases) {
        write(c.bytes);
        const auto result = run({file_.string()});
        EXPECT_EQ(result.status, dumpStoppedAtBadRecord) << c.name;
        // Both stops still list the two good records before them.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << c.name;
        EXPECT_EQ(result.err, c.message) << c.name;
    }
}

TEST_F(Rcpdump, RecordsBeyondTheLimitAreReportedButNotAnError) {
    // One record past the limit gives 3200 lines, status 0 and a note.
    write(backupFileBytes(std::vector<RecordFields>(3201)));
    const auto result = run({file_.string()});
    EXPECT_EQ(result.status, dumpOk);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3200);
    EXPECT_NE(result.err.find("文件中的记录超过 3200 条"), std::string::npos);
}

TEST_F(Rcpdump, AFileWithoutRecordsIsNoError) {
    // Bytes without a record marker yield no records, and this is no error.
    write({0xFF, 0xFF, 0xFF});
    const auto result = run({file_.string()});
    EXPECT_EQ(result.status, dumpOk);
    EXPECT_EQ(result.out, "");
}

TEST_F(Rcpdump, WrongArgumentsOrUnreadableFilesExitWithTwo) {
    // The cases are no arguments, an option without a file, an unknown option, two files and a
    // repeated option. All of them must leave standard output empty.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"--csv"}, {"--bogus", "x.rcp"}, {"a.rcp", "b.rcp"}, {"--csv", "--csv", "a.rcp"}};
    for (const auto& args : wrong) {
        const auto result = run(args);
        EXPECT_EQ(result.status, dumpCannotRun);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("用法：rcpdump"), std::string::npos);
    }
}

TEST_F(Rcpdump, AReadErrorNamesTheSystemsReason) {
#ifdef _WIN32
    // Windows words its reasons in the user's language (Wine in its own English).
    const std::string notFound = systemReason({ERROR_FILE_NOT_FOUND, std::system_category()});
#else
    // The reason text is the system's own for a missing file, so the expected text depends on the
    // platform.
    const std::string notFound = "No such file or directory";
#endif
    const std::string missingFile = file_.string() + ".missing";
    const auto missing = run({missingFile});
    EXPECT_EQ(missing.status, dumpCannotRun);
    EXPECT_EQ(missing.err, "rcpdump: 无法读取 " + missingFile + "：" + notFound + "\n");
    const std::string folder = scratch_.path().string();
    // A folder is refused with its own message rather than a system reason.
    const auto refused = run({folder});
    EXPECT_EQ(refused.status, dumpCannotRun);
    EXPECT_EQ(refused.err, "rcpdump: 不是普通文件：" + folder + "\n");
}

#ifndef _WIN32
// The real program, so that the standard output is the process's own.
TEST(RcpdumpProgram, HelpThatCannotBeWrittenIsAFailure) {
    // /dev/full refuses every write, so help that cannot be written must give 2; the path is
    // quoted for names with spaces.
    const std::string command = std::string("'") + RCPDUMP + "' --help >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), dumpCannotRun);
    const std::string toNull = std::string("'") + RCPDUMP + "' --help >/dev/null";
    EXPECT_EQ(std::system(toNull.c_str()), 0);
}
#endif

TEST_F(Rcpdump, OutputThatCannotBeWrittenIsAFailure) {
    // As a full disk or a closed pipe behaves: every write is refused.
    struct RefusingBuffer : std::streambuf {
        // With no put area, every character reaches overflow, so the first write sets badbit.
        int overflow(int) override { return traits_type::eof(); }
    } refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    write(backupFileBytes(std::vector<RecordFields>(2)));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{file_.string()}, {"--csv", file_.string()}}) {
        // The same stream serves both runs, so its failed state is cleared first.
        out.clear();
        EXPECT_EQ(runRcpdump(args, out, err), dumpCannotRun) << args[0];
    }
    EXPECT_NE(err.str().find("无法把记录写到标准输出"), std::string::npos) << err.str();
}

TEST(RcpdumpOptions, AnUnknownOptionIsNamedAndTheVersionTold) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runRcpdump(std::vector<std::string>{"-x", "a.rcp"}, out, err), dumpCannotRun);
    EXPECT_NE(err.str().find("rcpdump: 未知的选项 -x\n"), std::string::npos) << err.str();
    EXPECT_EQ(runRcpdump(std::vector<std::string>{"--version"}, out, err), dumpOk);
    // out holds only this line, because the unknown option wrote nothing to standard output.
    EXPECT_EQ(out.str(), "rcpdump (Velmora) " VELMORA_VERSION "\n");
}

#ifndef _WIN32
TEST_F(Rcpdump, OutputTheSystemRefusesNamesItsReason) {
    write(backupFileBytes(std::vector<RecordFields>(2)));
    // stderr into the pipe, stdout to a device that is always full; the status must be 2.
    const std::string command =
        std::string("'") + RCPDUMP + "' '" + file_.string() + "' 2>&1 >/dev/full; echo \" $?\"";
    // The redirections take effect left to right: standard error joins the pipe first, then
    // standard output goes to /dev/full, and echo appends the exit status.
    EXPECT_EQ(testing::commandOutput(command),
              "rcpdump: 无法把记录写到标准输出：No space left on device\n 2\n");
}
#endif

TEST(RcpdumpHelp, ExplainsUsageAndExitStatuses) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runRcpdump(std::vector<std::string>{"--help"}, out, err), dumpOk);
    // Checks the CSV option, the exit-status heading and the record limit.
    for (const char* needle : {"--csv", "退出状态", "3200"}) {
        EXPECT_NE(out.str().find(needle), std::string::npos) << needle;
    }
}

}  // namespace
}  // namespace velmora
