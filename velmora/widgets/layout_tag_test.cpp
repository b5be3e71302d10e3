/*
 * Checks the tag text in both directions. It fixes the exact text written for whole, negative and
 * fractional values, and lists strings with the values or rejection each must read as. It also
 * round-trips values with long, tiny or large fractions through layoutTagText and readLayoutTag.
 */
#include "widgets/layout_tag.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LayoutTagText, WritesEachNumberFollowedByFourSpaces) {
    EXPECT_EQ(layoutTagText(150, 240, 1935, 555), "150    240    1935    555    ");
    EXPECT_EQ(layoutTagText(-120, 0, 0.5, 100000), "-120    0    0.5    100000    ");
}

struct TagCase {
    const char* text;
    std::optional<LayoutTagValues> values;
};

class ReadLayoutTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(ReadLayoutTag, ReadsTheFirstFourValues) {
    // Streaming the text names the failing case, which the parameterised test otherwise identifies
    // only by index.
    EXPECT_EQ(readLayoutTag(GetParam().text), GetParam().values) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ReadLayoutTag,
    ::testing::Values(
        TagCase{"150    240    1935    555    ", LayoutTagValues{150, 240, 1935, 555}},
        TagCase{"150    240    ", LayoutTagValues{150, 240, 0, 0}},
        TagCase{"", LayoutTagValues{0, 0, 0, 0}},
        TagCase{"150    240", LayoutTagValues{150, 0, 0, 0}},
        TagCase{"-120    3120    1680    3120    ", LayoutTagValues{-120, 3120, 1680, 3120}},
        // Values past the fourth are never looked at.
        TagCase{"1    2    3    4    5    ", LayoutTagValues{1, 2, 3, 4}},
        TagCase{"  7.5    -0.25    ", LayoutTagValues{7.5, -0.25, 0, 0}},
        // Tags no RememberLayout wrote: the control stays where it is.
        TagCase{"abc    240    1935    555    ", std::nullopt},
        TagCase{"150    24x0    1935    555    ", std::nullopt},
        TagCase{"    240    1935    555    ", std::nullopt},
        TagCase{"150        240    ", std::nullopt},
        TagCase{"inf    0    0    0    ", std::nullopt},
        TagCase{"nan    0    0    0    ", std::nullopt}));

TEST(ReadLayoutTag, ReadsBackWhatLayoutTagTextWrote) {
    for (const LayoutTagValues& values :
         {LayoutTagValues{150, 240, 1935, 555}, LayoutTagValues{-120, 3120, 1680, 3120},
          LayoutTagValues{163.63636363636363, 0.1, 1e-7, 123456789.125}}) {
        EXPECT_EQ(readLayoutTag(layoutTagText(values[0], values[1], values[2], values[3])), values);
    }
}

}  // namespace
}  // namespace velmora
