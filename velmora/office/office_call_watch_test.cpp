#include "office/office_call_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// An office as the watch sees it: a call that waits until the office answers, or until the
// office is ended.
class OfficeThatStopsAnswering : public ::testing::Test {
  protected:
    void endOffice() {
        ++endings;
        ended.set_value();
    }

    // Waits for an answer that never comes; true when the wait ended because the office was
    // ended.
    bool callUnanswered(OfficeCallWatch& watch, std::chrono::milliseconds giveUpAfter) {
        const WatchedCall call(watch);
        return ended.get_future().wait_for(giveUpAfter) == std::future_status::ready;
    }

    std::promise<void> ended;
    std::atomic<int> endings{0};
};

TEST_F(OfficeThatStopsAnswering, CallUnansweredForThePatienceEndsTheOfficeOnce) {
    OfficeCallWatch watch(100ms, [this] { endOffice(); });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(callUnanswered(watch, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
    EXPECT_TRUE(watch.hung());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(endings, 1);
}

TEST_F(OfficeThatStopsAnswering, CallsAnsweredInTimeEndNothing) {
    OfficeCallWatch watch(300ms, [this] { endOffice(); });
    for (int call = 0; call < 10; ++call) {
        const WatchedCall answered(watch);
        std::this_thread::sleep_for(50ms);
    }
    // Time between calls is not a call waiting.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(watch.hung());
    EXPECT_EQ(endings, 0);
}

TEST_F(OfficeThatStopsAnswering, BusyAnswersKeepACallAliveUntilTheyStop) {
    OfficeCallWatch watch(300ms, [this] { endOffice(); });
    const WatchedCall call(watch);
    for (int busy = 0; busy < 40; ++busy) {
        std::this_thread::sleep_for(25ms);
        watch.officeAnswered();
    }
    EXPECT_EQ(endings, 0) << "ended while it still answered";
    EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(watch.hung());
}

// Ending an office may take other threads that use the watch meanwhile (the calling thread,
// whose call fails, asks whether the office hung). A watch that held its lock while it ended the
// office would leave them waiting until the ending gave up.
TEST_F(OfficeThatStopsAnswering, OtherThreadsUseTheWatchWhileTheOfficeIsEnded) {
    // Outlives the ending, so that a watch holding its lock lets the question through once the
    // ending gave up waiting for it.
    std::future<bool> asked;
    std::atomic<bool> answeredMeanwhile = false;
    std::unique_ptr<OfficeCallWatch> watch;
    watch = std::make_unique<OfficeCallWatch>(50ms, [&] {
        asked = std::async(std::launch::async, [&] { return watch->hung(); });
        answeredMeanwhile = asked.wait_for(10s) == std::future_status::ready && asked.get();
        endOffice();
    });
    EXPECT_TRUE(callUnanswered(*watch, 30s));
    EXPECT_TRUE(answeredMeanwhile);
    watch.reset();
}

}  // namespace
}  // namespace velmora
