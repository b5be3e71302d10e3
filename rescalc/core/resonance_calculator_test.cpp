/*
 * Drives ResonanceCalculator the way a window would. Each BoxChange names a box's operation and
 * the box's whole text after an edit, and apply feeds the changes in order to one calculator and
 * collects every returned label. Parameterised cases check each page's final label for worked
 * examples, either input order, missing, cleared, negative and out-of-range inputs. Further tests
 * check the all-zero start, single-precision storage, recomputation on every keystroke, and that a
 * page changes only its own fields.
 */
#include "core/resonance_calculator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rescalc {
namespace {

using Operation = std::string (ResonanceCalculator::*)(std::string_view);

// One change of one edit box: the operation of the box and the box's whole text after it.
struct BoxChange {
    Operation operation;
    const char* text;
};

// The box numbers follow the edit-box numbering given in the header.
constexpr Operation box1 = &ResonanceCalculator::frequencyPageInductance;
constexpr Operation box2 = &ResonanceCalculator::frequencyPageCapacitance;
constexpr Operation box3 = &ResonanceCalculator::inductancePageFrequency;
constexpr Operation box4 = &ResonanceCalculator::inductancePageCapacitance;
constexpr Operation box5 = &ResonanceCalculator::capacitancePageFrequency;
constexpr Operation box6 = &ResonanceCalculator::capacitancePageInductance;
constexpr Operation box7 = &ResonanceCalculator::currentPageVoltage;
constexpr Operation box8 = &ResonanceCalculator::currentPageFrequency;
constexpr Operation box9 = &ResonanceCalculator::currentPageCapacitance;

std::vector<std::string> apply(ResonanceCalculator& calculator,
                               const std::vector<BoxChange>& changes) {
    std::vector<std::string> labels;
    for (const BoxChange& change : changes) {
        // Each operation is called through its member pointer. Every intermediate label is kept,
        // so tests can check the whole sequence or only the last label.
        labels.push_back((calculator.*change.operation)(change.text));
    }
    return labels;
}

struct LabelCase {
    const char* name;
    std::vector<BoxChange> changes;
    const char* label;  // the result label's text after the last change
};

class ResultLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ResultLabel, ShowsTheRoundedResult) {
    ResonanceCalculator calculator;
    // Only the label after the last change is compared; earlier labels may be infinities while the
    // page is incomplete.
    EXPECT_EQ(apply(calculator, GetParam().changes).back(), GetParam().label);
}

// Page1BothNegative works because -1 H times -1e-6 F gives the same positive product as 1 and 1.
// Page2BelowOneDecimal gives ≈0.00253 H, which rounds to "0". Page2NegativeZeroCapacitance keeps
// the sign of -0 through the scale, so the division gives -infinity. Page2ResultBeyondFloat gives
// ≈2.5e44 H, which becomes infinity when narrowed to float. Page4NegativeZeroCurrent gives -0,
// which numberToText writes as "0". Page4InfiniteVoltageTimesZero reads 1e36 kV, too large for a
// float, as infinity and multiplies it by the zero frequency.
INSTANTIATE_TEST_SUITE_P(
    Pages, ResultLabel,
    ::testing::Values(
        LabelCase{"Page1Example", {{box1, "1"}, {box2, "1"}}, "159.15"},
        LabelCase{"Page1SecondExample", {{box1, "10"}, {box2, "0.1"}}, "159.15"},
        LabelCase{"Page1CapacitanceFirst", {{box2, "0.1"}, {box1, "10"}}, "159.15"},
        LabelCase{"Page1OnlyInductance", {{box1, "1"}}, "Infinity"},
        LabelCase{"Page1OnlyCapacitance", {{box2, "1"}}, "Infinity"},
        LabelCase{"Page1ZeroInductance", {{box1, "0"}, {box2, "1"}}, "Infinity"},
        LabelCase{"Page1NegativeProduct", {{box1, "-1"}, {box2, "1"}}, "NaN"},
        LabelCase{"Page1BothNegative", {{box1, "-1"}, {box2, "-1"}}, "159.15"},
        LabelCase{"Page1Cleared", {{box1, "1"}, {box2, "1"}, {box2, ""}}, "Infinity"},
        LabelCase{"Page1UnitAfterNumber", {{box1, "1H"}, {box2, "1uF"}}, "159.15"},

        LabelCase{"Page2Example", {{box3, "50"}, {box4, "1"}}, "10.1"},
        LabelCase{"Page2BelowOneDecimal", {{box3, "1000"}, {box4, "10"}}, "0"},
        LabelCase{"Page2CapacitanceFirst", {{box4, "1"}, {box3, "50"}}, "10.1"},
        LabelCase{"Page2OnlyFrequency", {{box3, "50"}}, "Infinity"},
        LabelCase{"Page2NegativeFrequency", {{box3, "-50"}, {box4, "1"}}, "10.1"},
        LabelCase{"Page2NegativeCapacitance", {{box3, "50"}, {box4, "-1"}}, "-10.1"},
        LabelCase{"Page2NegativeZeroCapacitance", {{box3, "50"}, {box4, "-0"}}, "-Infinity"},
        LabelCase{"Page2ResultBeyondFloat", {{box3, "1e-20"}, {box4, "1"}}, "Infinity"},
        LabelCase{"Page2Cleared", {{box3, "50"}, {box4, "1"}, {box3, ""}}, "Infinity"},

        LabelCase{"Page3Example", {{box5, "50"}, {box6, "10"}}, "1.013212"},
        LabelCase{"Page3SinglePrecisionResult", {{box5, "50"}, {box6, "0.1"}}, "101.32118"},
        LabelCase{"Page3SmallResult", {{box5, "1000"}, {box6, "1000"}}, "0.000025"},
        LabelCase{"Page3InductanceFirst", {{box6, "0.1"}, {box5, "50"}}, "101.32118"},
        // The full-precision 2 pi would show 0.557653.
        LabelCase{"Page3TenDigitTwoPi", {{box5, "21"}, {box6, "103"}}, "0.557654"},
        LabelCase{"Page3OnlyInductance", {{box6, "10"}}, "Infinity"},
        LabelCase{"Page3NegativeInductance", {{box5, "50"}, {box6, "-10"}}, "-1.013212"},
        LabelCase{"Page3Garbage", {{box5, "50"}, {box6, "abc"}}, "Infinity"},

        LabelCase{"Page4Example", {{box7, "10"}, {box8, "50"}, {box9, "1"}}, "3.14"},
        LabelCase{"Page4SecondExample", {{box7, "35"}, {box8, "45"}, {box9, "0.5"}}, "4.95"},
        LabelCase{"Page4ReverseOrder", {{box9, "0.5"}, {box8, "45"}, {box7, "35"}}, "4.95"},
        // The full-precision 2 pi would show 24234.25.
        LabelCase{"Page4TenDigitTwoPi", {{box7, "133"}, {box8, "290"}, {box9, "100"}}, "24234.24"},
        LabelCase{"Page4OnlyVoltage", {{box7, "10"}}, "0"},
        LabelCase{"Page4Cleared", {{box7, "10"}, {box8, "50"}, {box9, "1"}, {box7, ""}}, "0"},
        LabelCase{"Page4NegativeVoltage", {{box7, "-10"}, {box8, "50"}, {box9, "1"}}, "-3.14"},
        LabelCase{"Page4TwoNegatives", {{box7, "-10"}, {box8, "-50"}, {box9, "1"}}, "3.14"},
        LabelCase{"Page4NegativeZeroCurrent", {{box7, "-10"}, {box8, "50"}}, "0"},
        LabelCase{
            "Page4VoltageBeyondFloat", {{box7, "1e36"}, {box8, "50"}, {box9, "1"}}, "Infinity"},
        LabelCase{"Page4InfiniteVoltageTimesZero", {{box7, "1e36"}}, "NaN"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// Every one of the 13 fields is checked, results included, not only the inputs.
TEST(ResonanceCalculator, StartsWithEveryValueZero) {
    const ResonanceCalculator calculator;
    const CalculatorState& s = calculator.state();
    for (const float value : {s.p4_U, s.p4_I, s.p4_f, s.p4_C, s.p1_C, s.p1_f, s.p1_L, s.p2_f,
                              s.p2_L, s.p2_C, s.p3_f, s.p3_C, s.p3_L}) {
        EXPECT_EQ(value, 0.0f);
    }
}

// Boxes from three pages are edited so that both scales and a plain input are checked. 35 kV is
// exactly 35000 V in float.
TEST(ResonanceCalculator, StoresScaledInputsInSinglePrecision) {
    ResonanceCalculator calculator;
    apply(calculator, {{box2, "0.1"}, {box7, "35"}, {box9, "1e-40"}, {box6, "0.1"}});
    EXPECT_EQ(calculator.state().p1_C, static_cast<float>(0.1 * 0.000001));
    EXPECT_EQ(calculator.state().p4_U, 35000.0f);
    // 1e-46 F lies below the smallest float.
    EXPECT_EQ(calculator.state().p4_C, 0.0f);
    EXPECT_EQ(calculator.state().p3_L, 0.1f);
    // The stored inductance is the float nearest 0.1, not the double 0.1, which shows the
    // narrowing took place.
    EXPECT_NE(static_cast<double>(calculator.state().p3_L), 0.1);
}

// The all-double computation of 50 Hz and 0.1 H gives 101.321184 uF; the farads held in
// single precision, and the inductance read into single precision, make it 101.32118.
TEST(ResonanceCalculator, SinglePrecisionShowsInTheDigits) {
    ResonanceCalculator calculator;
    apply(calculator, {{box5, "50"}, {box6, "0.1"}});
    const double allDouble = 1.0 / ((50 * 6.283185307) * (50 * 6.283185307) * 0.1) / 0.000001;
    EXPECT_NEAR(allDouble, 101.321184, 0.0000005);
    // The expected value repeats the computation on the float inductance in double and narrows
    // only the final farads to float, as capacitancePageResult does.
    EXPECT_EQ(calculator.state().p3_C,
              static_cast<float>(
                  1.0 / ((50 * 6.283185307) * (50 * 6.283185307) * static_cast<double>(0.1f))));
}

// With 1 µF fixed, 5 Hz gives ≈1013.21 H, shown as "1013.2", and 50 Hz gives 10.1. Clearing the
// box returns 0 Hz and so an infinity, showing each change recomputes from the current text alone.
TEST(ResonanceCalculator, EveryKeystrokeRecomputes) {
    ResonanceCalculator calculator;
    calculator.inductancePageCapacitance("1");
    const auto labels = apply(calculator, {{box3, "5"}, {box3, "50"}, {box3, "5"}, {box3, ""}});
    EXPECT_EQ(labels, (std::vector<std::string>{"1013.2", "10.1", "1013.2", "Infinity"}));
}

TEST(ResonanceCalculator, PagesKeepToThemselves) {
    ResonanceCalculator calculator;
    apply(calculator, {{box1, "1"},
                       {box2, "1"},
                       {box5, "50"},
                       {box6, "10"},
                       {box7, "10"},
                       {box8, "50"},
                       {box9, "1"}});
    // A copy by value, so the later comparison sees the fields as they were before the page 2
    // edit.
    const CalculatorState before = calculator.state();

    calculator.inductancePageFrequency("60");
    const CalculatorState& after = calculator.state();
    EXPECT_EQ(after.p2_f, 60.0f);
    for (const auto value : {&CalculatorState::p4_U, &CalculatorState::p4_I, &CalculatorState::p4_f,
                             &CalculatorState::p4_C, &CalculatorState::p1_C, &CalculatorState::p1_f,
                             &CalculatorState::p1_L, &CalculatorState::p3_f, &CalculatorState::p3_C,
                             &CalculatorState::p3_L}) {
        // Every field outside page 2 is compared through a member pointer; none may change.
        EXPECT_EQ(after.*value, before.*value);
    }
    // Page 3 and page 4 still hold their own earlier inputs, so re-entering 50 Hz gives their
    // earlier results again.
    EXPECT_EQ(calculator.capacitancePageFrequency("50"), "1.013212");
    EXPECT_EQ(calculator.currentPageFrequency("50"), "3.14");
}

}  // namespace
}  // namespace rescalc
