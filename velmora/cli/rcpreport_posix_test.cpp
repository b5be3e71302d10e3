// rcpreport as a process where only POSIX systems have the means: a full disk of a mount namespace,
// a device that refuses every write and a FIFO.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/rcpreport.h"
#include "cli/rcpreport_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::firstName;
using ::testing::HasSubstr;
using testing::Rcpreport;

// A real full disk: a tmpfs with room for one report, in a mount namespace of the run's own. The
// office saves elsewhere; the copy into the full folder fails and leaves nothing.
TEST_F(Rcpreport, ReportsThatDoNotFitOnAFullDiskAreToldAndLeaveNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    fs::create_directories(reports());
    const std::string command =
        "unshare -m sh -c 'mount -t tmpfs -o size=24k none " + reports().string() + " && exec " +
        program().string() + " -o " + reports().string() + " " + backup().string() + "' >" +
        (scratch.path() / "stdout").string() + " 2>" + (scratch.path() / "stderr").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), batchSomeFailed) << err();
    EXPECT_EQ(out(), (reports() / firstName).string() + ".doc\n");
    EXPECT_THAT(err(), HasSubstr("第 002 条记录（012-346）失败：磁盘空间不足，试验报告没有保存：" +
                                 reports().string() + "\n"));
    EXPECT_THAT(savedByTheOffice(), ::testing::IsEmpty());
    EXPECT_THAT(err(), HasSubstr("3 份报告中有 2 份失败"));
}

TEST_F(Rcpreport, AListOfWrittenReportsThatStdoutRefusesEndsTheRun) {
    stdoutFile = "/dev/full";
    EXPECT_EQ(run({"-o", reports().string(), backup().string()}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("rcpreport: 无法把已写成的报告清单写到标准输出：No space left on "
                                 "device"));
    EXPECT_EQ(officeSessions(), "start\nend\n");
}

// A FIFO nobody writes to would hold the program in open() for good.
TEST_F(Rcpreport, RefusesAFifoAsBackupUnopened) {
    const std::string fifo = (scratch.path() / "fifo.rcp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(run({fifo}), batchCannotRun);
    EXPECT_THAT(err(), HasSubstr("rcpreport: 不是普通文件：" + fifo));
    EXPECT_EQ(out(), "");
    EXPECT_EQ(officeSessions(), "");
}

}  // namespace
}  // namespace velmora
