// Publication under signals and kills, as a second Ctrl+C or a killed run brings them: POSIX only.
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "report/files_in_progress.h"
#include "report/report_failure.h"
#include "report/report_path.h"
#include "report/report_publication.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The files a signal handler removes, as rcpreport's does on a second Ctrl+C.
FilesInProgress filesInProgress;
void removeFilesInProgress(int) {
    filesInProgress.removeAll();
}

// Signals the thread that makes it, over and over, until it is destroyed.
class RepeatedSignal {
  public:
    explicit RepeatedSignal(int signal) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = removeFilesInProgress;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal_, &action, nullptr);
        sender_ = std::thread([this, target = pthread_self()] {
            while (!done_) {
                pthread_kill(target, signal_);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    }
    ~RepeatedSignal() {
        done_ = true;
        sender_.join();
        // Any signal still pending is dropped.
        signal(signal_, SIG_IGN);
    }
    RepeatedSignal(const RepeatedSignal&) = delete;
    RepeatedSignal& operator=(const RepeatedSignal&) = delete;

  private:
    int signal_;
    std::atomic<bool> done_{false};
    std::thread sender_;
};

// Every name the report may take holds an earlier report: a signal while the report tries them
// removes the report's own saved file, never an earlier report.
TEST(PublishReport, SignalsWhileEveryNameIsTakenRemoveNoEarlierReport) {
    const testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "reports";
    fs::create_directory(folder);
    const std::string name = "20110704-150309";
    constexpr int names = 1000;
    for (int copy = 1; copy <= names; ++copy) {
        std::ofstream(fs::path(reportPath(folder.string(), name, ".doc", copy))) << "earlier " << copy;
    }
    // A few rounds, as the signal may come at any point of a round.
    const fs::path saved = scratch.path() / "report.doc";
    int roundsCutShort = 0;
    for (int round = 0; round < 10; ++round) {
        std::ofstream(saved) << "new";
        // As the report's session notes the office's saved files before it publishes them.
        filesInProgress.note({saved.string()});
        {
            const RepeatedSignal secondCtrlC(SIGUSR1);
            EXPECT_THROW(
                publishReport({saved.string()}, folder.string(), name, {".doc"}, &filesInProgress),
                OperatorFailure);
        }
        roundsCutShort += fs::exists(saved) ? 0 : 1;
        for (int copy = 1; copy <= names; ++copy) {
            ASSERT_EQ(contentOf(fs::path(reportPath(folder.string(), name, ".doc", copy))),
                      "earlier " + std::to_string(copy))
                << "round " << round;
        }
    }
    EXPECT_GT(roundsCutShort, 0) << "no signal came while a report was in progress";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), names);

    std::ofstream(saved) << "new";
    try {
        publishReport({saved.string()}, folder.string(), name, {".doc"});
        ADD_FAILURE() << "published with every name taken";
    } catch (const OperatorFailure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "报告文件夹中 20110704-150309 的 1000 个报告名称都已被占用，请移走一些旧报告：" +
                      folder.string());
    }
}

// A folder of another file system mounted for the test with bindfs, a FUSE file system with no
// unnamed files (O_TMPFILE), as network and FUSE folders are; unmounted at the end.
class FolderWithoutUnnamedFiles {
  public:
    FolderWithoutUnnamedFiles(const fs::path& underneath, const fs::path& mounted)
        : mounted_(mounted) {
        fs::create_directories(underneath);
        fs::create_directories(mounted);
        mountedOk_ = geteuid() == 0 && fs::exists("/dev/fuse") &&
                     std::system(("bindfs '" + underneath.string() + "' '" + mounted.string() +
                                  "' 2>/dev/null")
                                     .c_str()) == 0;
    }
    ~FolderWithoutUnnamedFiles() {
        if (mountedOk_) {
            umount2(mounted_.c_str(), MNT_DETACH);
        }
    }
    FolderWithoutUnnamedFiles(const FolderWithoutUnnamedFiles&) = delete;
    FolderWithoutUnnamedFiles& operator=(const FolderWithoutUnnamedFiles&) = delete;

    bool mounted() const { return mountedOk_; }

  private:
    fs::path mounted_;
    bool mountedOk_ = false;
};

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Killed while the report is copied into such a folder: no file ever shows under the report's
// name, only a temporary one, which the next run removes before it publishes in full.
TEST(PublishReport, CopyKilledMidwayIntoAFolderWithoutUnnamedFilesLeavesNoReportName) {
    const testing::ScratchFolder scratch;
    const fs::path underneath = scratch.path() / "disk";
    const FolderWithoutUnnamedFiles folder(underneath, scratch.path() / "reports");
    if (!folder.mounted()) {
        GTEST_SKIP() << "needs root, FUSE and bindfs";
    }
    // Large enough for the copy to take a while; sparse, so cheap to make.
    const fs::path saved = scratch.path() / "report.doc";
    std::ofstream(saved) << "new";
    fs::resize_file(saved, std::uintmax_t{256} << 20);
    const std::string name = "20110704-150309";
    const std::string reports = (scratch.path() / "reports").string();

    const pid_t run = fork();
    if (run == 0) {
        try {
            publishReport({saved.string()}, reports, name, {".doc"});
        } catch (...) {
        }
        _exit(0);
    }
    // Killed once the copy has begun to fill its file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool copying = false;
    while (!copying && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& file : namesIn(underneath)) {
            std::error_code gone;
            copying = copying || fs::file_size(underneath / file, gone) > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::signalProcess(run, SIGKILL);
    testing::awaitChild(run, std::chrono::seconds(10));
    ASSERT_TRUE(copying) << "the copy never began";
    const std::vector<std::string> left = namesIn(underneath);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".velmora-part-")) << left[0];
    EXPECT_LT(fs::file_size(underneath / left[0]), fs::file_size(saved)) << "copied in full";

    fs::resize_file(saved, 3);
    EXPECT_EQ(publishReport({saved.string()}, reports, name, {".doc"}),
              std::vector<std::string>{reports + "/" + name + ".doc"});
    EXPECT_EQ(namesIn(underneath), std::vector<std::string>{name + ".doc"});
    EXPECT_EQ(contentOf(underneath / (name + ".doc")), "new");
}

}  // namespace
}  // namespace velmora
