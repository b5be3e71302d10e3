/*
 * Checks parseRecordSelection against a list of 36 records. Valid texts give their numbers once
 * each, in the order first named. Invalid ones give a reason and no numbers.
 */
#include "cli/record_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using ::testing::HasSubstr;

TEST(RecordSelection, ValidTextsNameTheirRecordsOnceInTheOrderGiven) {
    struct Case {
        const char* text;
        std::vector<int> numbers;
    };
    // "1-36" is checked by count and last number rather than written out.
    const Case cases[] = {
        {"7", {7}},   {"1-5,9,12-14", {1, 2, 3, 4, 5, 9, 12, 13, 14}},
        {"36", {36}}, {"1-36", {}},
        {"007", {7}},  // as the list shows it
        {"3-3", {3}}, {"9,2-4,3,9", {9, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const RecordSelection selection = parseRecordSelection(c.text, 36);
        EXPECT_EQ(selection.error, "") << c.text;
        if (std::string(c.text) == "1-36") {
            EXPECT_EQ(selection.numbers.size(), 36u);
            EXPECT_EQ(selection.numbers.back(), 36);
        } else {
            EXPECT_EQ(selection.numbers, c.numbers) << c.text;
        }
    }
}

TEST(RecordSelection, InvalidTextsAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Empty items, signs, spaces, decimals, reversed ranges, extra dashes and numbers too large
    // for long are all refused.
    const Case cases[] = {
        {"", "既不是记录序号"},
        {"0", "第 0 条记录不在列表中（1-36）"},
        {"37", "第 37 条记录不在列表中（1-36）"},
        {"30-40", "第 40 条记录不在列表中"},
        {"9-3", "序号范围 9-3 是倒着写的"},
        {"1,,2", "“”既不是"},
        {"1,", "“”既不是"},
        {",1", "“”既不是"},
        {"-3", "“-3”既不是"},
        {"3-", "“3-”既不是"},
        {"1-2-3", "“1-2-3”既不是"},
        {"+3", "“+3”既不是"},
        {" 3", "“ 3”既不是"},
        {"3 ", "“3 ”既不是"},
        {"x", "“x”既不是"},
        {"1.5", "既不是记录序号"},
        {"99999999999999999999999", "既不是记录序号"},
        {"1-99999999999999999999999", "既不是记录序号"},
    };
    for (const Case& c : cases) {
        const RecordSelection selection = parseRecordSelection(c.text, 36);
        EXPECT_THAT(selection.error, HasSubstr(c.reason)) << c.text;
        EXPECT_TRUE(selection.numbers.empty()) << c.text;
    }
    // With an empty list, the reason says the list is empty instead of giving a range.
    EXPECT_THAT(parseRecordSelection("1", 0).error, HasSubstr("（列表是空的）"));
}

}  // namespace
}  // namespace velmora
