#include "office/libreoffice/office_process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// What decides on the office's profile and its restarts: its own processor time, which a busy
// machine does not stretch, and its resident memory.
TEST(OfficeProcess, TellsItsProcessorTimeAndMemoryWhileItRuns) {
    OfficeProcess busy("/bin/sh", {"-c", "while :; do :; done"});
    OfficeProcess waiting("/bin/sleep", {"600"});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (busy.processorTime().value_or(0ms) < 300ms &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_GE(busy.processorTime().value_or(0ms), 300ms);
    // As long as the busy one ran, on the clock; next to nothing in processor time.
    EXPECT_LT(waiting.processorTime().value_or(1h), 100ms);
    EXPECT_GT(busy.residentMemory().value_or(0), 0U);

    busy.awaitEnd(0ms);
    EXPECT_FALSE(busy.processorTime());
    EXPECT_FALSE(busy.residentMemory());
}

}  // namespace
}  // namespace velmora
