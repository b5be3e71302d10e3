#include "office/word/word_call_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Word as the watch sees it: a call that waits until Word answers, or until Word is ended.
class WordThatStopsAnswering : public ::testing::Test {
  protected:
    void endWord() {
        ++endings;
        // set_value throws if it is called a second time, so a repeated hang cannot pass silently.
        ended.set_value();
    }

    // Waits for an answer that never comes; true when the wait ended because Word was ended.
    bool callUnanswered(WordCallWatch& watch, std::chrono::milliseconds giveUpAfter) {
        const WatchedWordCall call(watch);
        // This call takes the promise's one future, so each test waits on it in one place only.
        return ended.get_future().wait_for(giveUpAfter) == std::future_status::ready;
    }

    std::promise<void> ended;
    std::atomic<int> endings{0};
};

TEST_F(WordThatStopsAnswering, CallUnansweredForThePatienceEndsWordOnce) {
    WordCallWatch watch(100ms, [this] { endWord(); });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(callUnanswered(watch, 10s));
    // The call cannot have been ended before the 100 ms patience had passed.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
    EXPECT_TRUE(watch.hung());
    // This waits two more patiences, so a second onHang for the same call would show up in the
    // count.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(endings, 1);
}

TEST_F(WordThatStopsAnswering, CallsAnsweredInTimeEndNothing) {
    WordCallWatch watch(300ms, [this] { endWord(); });
    for (int call = 0; call < 10; ++call) {
        // Each call ends after 50 ms, well under the 300 ms patience, so its clock is stopped
        // before any deadline.
        const WatchedWordCall answered(watch);
        std::this_thread::sleep_for(50ms);
    }
    // Time between calls is not a call waiting.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(watch.hung());
    EXPECT_EQ(endings, 0);
}

TEST_F(WordThatStopsAnswering, BusyAnswersKeepACallAliveUntilTheyStop) {
    WordCallWatch watch(300ms, [this] { endWord(); });
    const WatchedWordCall call(watch);
    // Forty answers 25 ms apart keep the call alive for about a second, more than three patiences.
    // After the last answer the hang follows 300 ms later, while call is still in scope.
    for (int busy = 0; busy < 40; ++busy) {
        std::this_thread::sleep_for(25ms);
        watch.wordAnswered();
    }
    EXPECT_EQ(endings, 0) << "ended while it still answered";
    EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(watch.hung());
}

// These are the same cases as the retry test: at a 30-second patience, retries stop once the
// rejections have lasted the patience.
TEST(RetryRejectedCall, WhileWordIsBusyForUpToThePatienceOnly) {
    const struct {
        bool retryLater;
        std::chrono::milliseconds rejectedFor;
        std::optional<std::chrono::milliseconds> retryAfter;
    } cases[] = {
        {true, 0ms, 100ms},
        {true, 29999ms, 100ms},
        {true, 30000ms, std::nullopt},
        {true, 120000ms, std::nullopt},
        {false, 0ms, std::nullopt},  // refused outright
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retryRejectedCallAfter(c.retryLater, c.rejectedFor, 30s), c.retryAfter)
            << c.retryLater << " " << c.rejectedFor.count();
    }
}

}  // namespace
}  // namespace velmora
