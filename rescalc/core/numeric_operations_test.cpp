/*
 * Tests the text and number helpers that the result labels are built from. Table-driven cases pin
 * textToNumber's reading of the leading number, numberToText's plain-notation output and
 * roundToDecimals' ties-to-even rounding. A property test then feeds many rounded values through
 * numberToText and textToNumber to check the two agree. Single tests cover power with exponent 2
 * and squareRoot below zero.
 */
#include "core/numeric_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rescalc {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct TextCase {
    const char* text;
    double value;
};

class TextToNumber : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumber, ReadsTheLeadingNumber) {
    const double value = textToNumber(GetParam().text);
    EXPECT_EQ(value, GetParam().value);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked on its own; "-0" and
    // "-1e-400" must keep their minus sign.
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
}

// "1e-310" is a subnormal and must survive, not be taken as underflow. "0.00001e310" shows that
// leading fraction zeros count against the exponent: the leading 1 stands for 10^-5, times 10^310
// gives 1e305. For "123456789e-400" the order is 9 - 400, below zero, so the result is 0. The huge
// exponents saturate at the exponent cap instead of overflowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumber,
    ::testing::Values(
        TextCase{"", 0.0}, TextCase{"   ", 0.0}, TextCase{"50", 50.0}, TextCase{"  50  ", 50.0},
        TextCase{"\t-2.5", -2.5}, TextCase{"+7", 7.0}, TextCase{".5", 0.5}, TextCase{"5.", 5.0},
        TextCase{"0.1", 0.1}, TextCase{"1e-6", 1e-6}, TextCase{"2.5E+3", 2500.0},
        TextCase{"5.e3", 5000.0}, TextCase{"-0", -0.0}, TextCase{"007", 7.0},
        // Trailing characters end the number.
        TextCase{"50Hz", 50.0}, TextCase{"1,5", 1.0}, TextCase{"1 000", 1.0}, TextCase{"1e", 1.0},
        TextCase{"1e+", 1.0}, TextCase{"2.5.1", 2.5}, TextCase{"3-4", 3.0},
        // No number at the start.
        TextCase{"abc", 0.0}, TextCase{"-", 0.0}, TextCase{".", 0.0}, TextCase{"-.e1", 0.0},
        TextCase{"e5", 0.0}, TextCase{"inf", 0.0}, TextCase{"-Infinity", 0.0}, TextCase{"nan", 0.0},
        TextCase{"0x10", 0.0}, TextCase{"x50", 0.0}, TextCase{"\xEF\xBC\x95\xEF\xBC\x90", 0.0},
        TextCase{"\xE7\x94\xB5 5", 0.0},
        // Beyond the double range, both ways.
        TextCase{"1e400", infinity}, TextCase{"-1e400", -infinity}, TextCase{"0.00001e310", 1e305},
        TextCase{"1e-400", 0.0}, TextCase{"-1e-400", -0.0}, TextCase{"123456789e-400", 0.0},
        TextCase{"0.000e999999999999999999999", 0.0},
        TextCase{"1e99999999999999999999999", infinity}, TextCase{"1e-310", 1e-310}));

struct NumberCase {
    double value;
    const char* text;
};

class NumberToText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberToText, WritesShortestPlainText) {
    EXPECT_EQ(numberToText(GetParam().value), GetParam().text);
}

// Large values are padded with zeros, not given an exponent: 1e21 becomes a 1 and 21 zeros. The
// float maximum keeps only the 17 shortest round-trip digits of its double value before the zero
// padding. A NaN of either sign is written "NaN".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberToText,
    ::testing::Values(NumberCase{0.0, "0"}, NumberCase{-0.0, "0"}, NumberCase{159.15, "159.15"},
                      NumberCase{10.1, "10.1"}, NumberCase{0.000025, "0.000025"},
                      NumberCase{101.32118, "101.32118"}, NumberCase{-3.0, "-3"},
                      NumberCase{1234.0, "1234"}, NumberCase{-0.5, "-0.5"},
                      NumberCase{0.1 + 0.2, "0.30000000000000004"},
                      NumberCase{0.0000001, "0.0000001"},
                      NumberCase{1e21, "1000000000000000000000"},
                      NumberCase{2.5e25, "25000000000000000000000000"},
                      NumberCase{static_cast<double>(std::numeric_limits<float>::max()),
                                 "340282346638528860000000000000000000000"},
                      NumberCase{infinity, "Infinity"}, NumberCase{-infinity, "-Infinity"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      NumberCase{-std::numeric_limits<double>::quiet_NaN(), "NaN"}));

// The shortest digits of denorm_min are "5e-324"; exponent -324 gives "0." plus 323 zeros, then
// the 5, 326 characters in all.
TEST(NumberToText, SmallestSubnormalIsWrittenOutInFull) {
    const std::string text = numberToText(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(text.substr(0, 6), "0.0000");
    EXPECT_EQ(text.size(), 2u + 323u + 1u);
    EXPECT_EQ(text.back(), '5');
}

struct RoundCase {
    double value;
    int decimals;
    double rounded;
};

class RoundToDecimals : public ::testing::TestWithParam<RoundCase> {};

// The sign bit check makes sure that rounding -0.001 to 2 decimals keeps the minus sign of -0.0.
TEST_P(RoundToDecimals, GivesTheNearestDoubleToTheRoundedDecimal) {
    const double rounded = roundToDecimals(GetParam().value, GetParam().decimals);
    EXPECT_EQ(rounded, GetParam().rounded);
    EXPECT_EQ(std::signbit(rounded), std::signbit(GetParam().rounded));
}

// A decimal count of -1 is clamped to 0. At 2000 decimals denorm_min is clamped to 1074, enough to
// keep it exactly, while 6 decimals round it to 0. The maximum double needs all 309 integer digits
// the buffer allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToDecimals,
    ::testing::Values(RoundCase{159.154943, 2, 159.15}, RoundCase{10.13211, 1, 10.1},
                      RoundCase{0.0025330, 1, 0.0}, RoundCase{1.0132118, 6, 1.013212},
                      RoundCase{0.1 + 0.2, 1, 0.3}, RoundCase{-1.23456, 1, -1.2},
                      RoundCase{-0.001, 2, -0.0}, RoundCase{0.0000025, 6, 0.000003},
                      // Exact binary ties go to the even digit; 1.005 lies below its tie.
                      RoundCase{0.125, 2, 0.12}, RoundCase{0.375, 2, 0.38},
                      RoundCase{-0.125, 2, -0.12}, RoundCase{2.5, 0, 2.0}, RoundCase{3.5, 0, 4.0},
                      RoundCase{1.005, 2, 1.0}, RoundCase{123.456, -1, 123.0},
                      RoundCase{1e300, 2, 1e300},
                      RoundCase{std::numeric_limits<double>::max(), 6,
                                std::numeric_limits<double>::max()},
                      RoundCase{std::numeric_limits<double>::denorm_min(), 6, 0.0},
                      RoundCase{std::numeric_limits<double>::denorm_min(), 2000,
                                std::numeric_limits<double>::denorm_min()},
                      RoundCase{infinity, 2, infinity}, RoundCase{-infinity, 1, -infinity}));

// NaN never equals itself, so it is checked with isnan instead of the table.
TEST(RoundToDecimals, NotANumberStaysNotANumber) {
    EXPECT_TRUE(std::isnan(roundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

// What the result labels rely on: a rounded value is written in plain notation with no more
// decimals than were kept, and the text reads back to the same value.
TEST(RoundedNumberText, ShowsNoMoreDecimalsThanKeptAndReadsBack) {
    // The magnitudes start at 1e-9 and grow by a factor of 7.3 until 1e40, with four mantissas and
    // both signs, so both the padded-integer and leading-zero forms of numberToText are reached.
    std::vector<double> values;
    for (double magnitude = 1e-9; magnitude < 1e40; magnitude *= 7.3) {
        for (const double mantissa : {1.0, 1.2345678901, 3.14159265, 9.87654321}) {
            values.push_back(mantissa * magnitude);
            values.push_back(-mantissa * magnitude);
        }
    }
    for (const int decimals : {1, 2, 6}) {
        for (const double value : values) {
            const double rounded = roundToDecimals(value, decimals);
            const std::string text = numberToText(rounded);
            SCOPED_TRACE(text);
            // No exponent letter may appear, since labels are always in plain notation.
            EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
            const std::size_t point = text.find('.');
            if (point != std::string::npos) {
                // Only digits after the point are counted; an integer text has no point and needs
                // no check.
                EXPECT_LE(text.size() - point - 1, static_cast<std::size_t>(decimals));
            }
            // The label text must read back to exactly the rounded double, or the label would show
            // a different number than the one stored.
            EXPECT_EQ(textToNumber(text), rounded);
        }
    }
}

TEST(Power, SquaresWhateverTheSign) {
    EXPECT_EQ(power(-3.0, 2.0), 9.0);
    // pow with exponent 2 is expected to match the plain product bit for bit.
    EXPECT_EQ(power(314.15926535, 2.0), 314.15926535 * 314.15926535);
    EXPECT_EQ(power(infinity, 2.0), infinity);
}

TEST(SquareRoot, IsNonNegativeAndNotANumberBelowZero) {
    EXPECT_EQ(squareRoot(2.25), 1.5);
    EXPECT_EQ(squareRoot(0.0), 0.0);
    EXPECT_TRUE(std::isnan(squareRoot(-1.0)));
}

}  // namespace
}  // namespace rescalc
