// Publication under signals, as a second Ctrl+C comes: POSIX only.
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "report/files_in_progress.h"
#include "report/report_failure.h"
#include "report/report_path.h"
#include "report/report_publication.h"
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
        std::ofstream(folder / (copyName(name, copy) + ".doc")) << "earlier " << copy;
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
                ReportFailure);
        }
        roundsCutShort += fs::exists(saved) ? 0 : 1;
        for (int copy = 1; copy <= names; ++copy) {
            ASSERT_EQ(contentOf(folder / (copyName(name, copy) + ".doc")),
                      "earlier " + std::to_string(copy))
                << "round " << round;
        }
    }
    EXPECT_GT(roundsCutShort, 0) << "no signal came while a report was in progress";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), names);
}

}  // namespace
}  // namespace velmora
