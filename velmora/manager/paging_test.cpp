/*
 * Checks both paging functions against tables of first visible lines, with lists shorter than,
 * equal to and longer than one page.
 */
#include "manager/paging.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PageUpTop, GoesBackOnePageButNotPastTheTop) {
    const struct {
        int top;
        int expected;
    } cases[] = {{0, 0}, {13, 0}, {14, 0}, {15, 1}, {100, 86}, {3199, 3185}};
    for (const auto& c : cases) {
        EXPECT_EQ(pageUpTop(c.top), c.expected) << "top " << c.top;
    }
}

TEST(PageDownTop, GoesOnOnePageOrToTheLastFullPageAndNotAtAllOnAShortList) {
    const struct {
        int top;
        int count;
        std::optional<int> expected;
    } cases[] = {
        {0, 0, std::nullopt}, {0, 13, std::nullopt}, {7, 13, std::nullopt},
        {0, 14, 0},           {0, 20, 14},           {6, 20, 6},
        {80, 100, 94},        {85, 100, 99},         {86, 100, 86},
        {3186, 3200, 3186},
    };
    // {85, 100} gives 99, past the last full page at 86; {7, 13} is a short list, so the result is
    // nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(pageDownTop(c.top, c.count), c.expected)
            << "top " << c.top << ", count " << c.count;
    }
}

}  // namespace
}  // namespace velmora
