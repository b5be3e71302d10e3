/*
 * Checks BatchProgress from a fixed start time, with each advance given its own moment so that the
 * time left is predictable. It covers the log form, with one line per report, the terminal form,
 * redrawn after a carriage return and an erase-to-end-of-line, and the minutes-and-seconds text.
 */
#include "cli/batch_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(BatchProgress, OneLinePerReportWithTheTimeLeftWhenNotOnATerminal) {
    std::ostringstream err;
    const BatchProgress::Clock::time_point start{};
    BatchProgress progress(err, 3, false, start);
    // 2s for 1 of 3 reports leaves 2 more at 2s each, so the line says 0:04.
    progress.advance("第 001 条记录（012-345）", start + 2s);
    progress.tell("rcpreport: 第 002 条记录（012-346）失败：why");
    progress.advance("第 002 条记录（012-346）", start + 4s);
    progress.advance("第 003 条记录（012-347）", start + 6s);
    progress.finish();
    EXPECT_EQ(err.str(),
              "rcpreport: 1/3 第 001 条记录（012-345），约剩 0:04\n"
              "rcpreport: 第 002 条记录（012-346）失败：why\n"
              "rcpreport: 2/3 第 002 条记录（012-346），约剩 0:02\n"
              "rcpreport: 3/3 第 003 条记录（012-347），约剩 0:00\n");
}

TEST(BatchProgress, ABarRedrawnInPlaceOnATerminal) {
    std::ostringstream err;
    const BatchProgress::Clock::time_point start{};
    BatchProgress progress(err, 4, true, start);
    // 30s for 1 of 4 leaves 3 × 30s = 90s, shown as 1:30. The expected bar fills 7 of its 30
    // cells, a quarter of 30 rounded down.
    progress.advance("第 001 条记录", start + 30s);
    const std::string bar = err.str().substr(err.str().rfind('\r'));
    EXPECT_EQ(bar, "\r\x1b[K[#######-----------------------] 1/4  约剩 1:30");
    progress.tell("failed");
    // tell first erases the bar, then writes its line, then draws the bar again below it.
    EXPECT_NE(err.str().find("\r\x1b[Kfailed\n\r\x1b[K[#######"), std::string::npos);
    for (int i = 0; i < 3; ++i) {
        progress.advance("record", start + 40s);
    }
    progress.finish();
    // The finished bar is full, shows no time left and ends with a newline.
    EXPECT_EQ(err.str().substr(err.str().rfind('\r')),
              "\r\x1b[K[##############################] 4/4\n");
}

TEST(BatchProgress, MinutesAndSeconds) {
    EXPECT_EQ(BatchProgress::minutesAndSeconds(0s), "0:00");
    EXPECT_EQ(BatchProgress::minutesAndSeconds(7s), "0:07");
    EXPECT_EQ(BatchProgress::minutesAndSeconds(65s), "1:05");
    // Minutes are not carried into hours: 3600s is 60:00.
    EXPECT_EQ(BatchProgress::minutesAndSeconds(3600s), "60:00");
}

}  // namespace
}  // namespace velmora
