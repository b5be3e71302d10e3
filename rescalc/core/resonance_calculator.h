#pragma once

#include <string>
#include <string_view>

namespace rescalc {

// The calculator's 13 single-precision values in SI base units (volt, ampere, hertz, farad,
// henry), all 0 at start. Each page reads and writes only its own values; the result values
// (p1_f, p2_L, p3_C, p4_I) hold the last result of their page.
struct CalculatorState {
    float p4_U = 0;
    float p4_I = 0;
    float p4_f = 0;
    float p4_C = 0;
    float p1_C = 0;
    float p1_f = 0;
    float p1_L = 0;
    float p2_f = 0;
    float p2_L = 0;
    float p2_C = 0;
    float p3_f = 0;
    float p3_C = 0;
    float p3_L = 0;
};

// The four pages of the resonance calculator without any window. There is one operation per
// edit box: it takes the box's whole current text, stores the number read from it (text as
// textToNumber in numeric_operations.h reads it: "" and "abc" are 0, "50Hz" is 50), and
// returns the new text of the page's result label. A page's result is an infinity until every
// box of its page holds a non-zero number; it is written "Infinity", "-Infinity" or "NaN".
//
//     rescalc::ResonanceCalculator calculator;
//     calculator.frequencyPageInductance("1");                    // "Infinity"
//     std::string hertz = calculator.frequencyPageCapacitance("1");  // "159.15"
class ResonanceCalculator {
  public:
    // Page 1, "求谐振频率": resonant frequency in Hz, 2 decimals.
    std::string frequencyPageInductance(std::string_view henries);       // 编辑框1
    std::string frequencyPageCapacitance(std::string_view microfarads);  // 编辑框2

    // Page 2, "求谐振电感": inductance in H, 1 decimal.
    std::string inductancePageFrequency(std::string_view hertz);          // 编辑框3
    std::string inductancePageCapacitance(std::string_view microfarads);  // 编辑框4

    // Page 3, "求谐振电容": capacitance in uF, 6 decimals.
    std::string capacitancePageFrequency(std::string_view hertz);     // 编辑框5
    std::string capacitancePageInductance(std::string_view henries);  // 编辑框6

    // Page 4, "求谐振电流": current in A drawn at the test voltage, 2 decimals.
    std::string currentPageVoltage(std::string_view kilovolts);        // 编辑框7
    std::string currentPageFrequency(std::string_view hertz);          // 编辑框8
    std::string currentPageCapacitance(std::string_view microfarads);  // 编辑框9

    const CalculatorState& state() const { return state_; }

  private:
    std::string frequencyPageResult();
    std::string inductancePageResult();
    std::string capacitancePageResult();
    std::string currentPageResult();

    CalculatorState state_;
};

}  // namespace rescalc
