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
    const Case cases[] = {
        {"", "neither"},
        {"0", "record 0 is not on the list (1-36)"},
        {"37", "record 37 is not on the list (1-36)"},
        {"30-40", "record 40 is not on the list"},
        {"9-3", "the range 9-3 runs backwards"},
        {"1,,2", "\"\" is neither"},
        {"1,", "\"\" is neither"},
        {",1", "\"\" is neither"},
        {"-3", "\"-3\" is neither"},
        {"3-", "\"3-\" is neither"},
        {"1-2-3", "\"1-2-3\" is neither"},
        {"+3", "\"+3\" is neither"},
        {" 3", "\" 3\" is neither"},
        {"3 ", "\"3 \" is neither"},
        {"x", "\"x\" is neither"},
        {"1.5", "neither"},
        {"99999999999999999999999", "neither"},
        {"1-99999999999999999999999", "neither"},
    };
    for (const Case& c : cases) {
        const RecordSelection selection = parseRecordSelection(c.text, 36);
        EXPECT_THAT(selection.error, HasSubstr(c.reason)) << c.text;
        EXPECT_TRUE(selection.numbers.empty()) << c.text;
    }
    EXPECT_THAT(parseRecordSelection("1", 0).error, HasSubstr("(it is empty)"));
}

}  // namespace
}  // namespace velmora
