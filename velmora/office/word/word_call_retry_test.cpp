/*
 * Checks the retry rule at a 30-second patience. Busy rejections are retried after 100 ms until
 * they have lasted exactly the patience, and a refusal of any other kind fails at once.
 */
#include "office/word/word_call_retry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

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
        // The streamed values name the case that failed.
        EXPECT_EQ(retryRejectedCallAfter(c.retryLater, c.rejectedFor, 30s), c.retryAfter)
            << c.retryLater << " " << c.rejectedFor.count();
    }
}

}  // namespace
}  // namespace velmora
