/*
 * Implements the four pages of ResonanceCalculator. Each edit-box operation reads its text with
 * textToNumber, scales it to SI units, narrows it to float and stores it in its page's field. It
 * then recomputes that page's result from the stored floats in double arithmetic, narrows the
 * result to float and stores it, and returns it rounded and written as label text. Pages 2 and 3
 * share resonatingPartner, the formula 1 / ((2πf)² · X).
 */
#include "core/resonance_calculator.h"

#include <limits>

#include "core/numeric_operations.h"

namespace rescalc {
namespace {

// Narrowing to float rounds to nearest and gives an infinity beyond the float range.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

constexpr double kiloFactor = 1000.0;
// The ten-digit literal the instrument's tables use, not the full-precision 2π.
constexpr double twoPi = 6.283185307;
// Microfarads become farads on input, and on page 3 the farads are divided by it again for
// display.
constexpr double microFactor = 0.000001;
constexpr double one = 1.0;
constexpr double squareExponent = 2.0;

// The count of decimals each page's label shows.
constexpr int frequencyPageDecimals = 2;
constexpr int inductancePageDecimals = 1;
constexpr int capacitancePageDecimals = 6;
constexpr int currentPageDecimals = 2;

float storedInput(std::string_view text) {
    return static_cast<float>(textToNumber(text));
}

// The scale is applied in double before narrowing, so 0.1 µF is stored as the float nearest 1e-7
// F.
float storedInput(std::string_view text, double scale) {
    return static_cast<float>(textToNumber(text) * scale);
}

// What pages 2 and 3 share: the partner of `partner` that resonates with it at `frequency`.
double resonatingPartner(double frequency, double partner) {
    // Example: 50 Hz with 1e-6 F gives 314.159² ≈ 98696, times 1e-6 ≈ 0.098696, reciprocal ≈
    // 10.132 H, shown as "10.1". A zero frequency or partner gives an infinity.
    return one / (power(frequency * twoPi, squareExponent) * partner);
}

// Rounding before writing the text keeps the label within the page's decimals.
std::string labelText(double result, int decimals) {
    return numberToText(roundToDecimals(result, decimals));
}

}  // namespace

std::string ResonanceCalculator::frequencyPageInductance(std::string_view henries) {
    state_.p1_L = storedInput(henries);
    return frequencyPageResult();
}

std::string ResonanceCalculator::frequencyPageCapacitance(std::string_view microfarads) {
    state_.p1_C = storedInput(microfarads, microFactor);
    return frequencyPageResult();
}

std::string ResonanceCalculator::inductancePageFrequency(std::string_view hertz) {
    state_.p2_f = storedInput(hertz);
    return inductancePageResult();
}

std::string ResonanceCalculator::inductancePageCapacitance(std::string_view microfarads) {
    state_.p2_C = storedInput(microfarads, microFactor);
    return inductancePageResult();
}

std::string ResonanceCalculator::capacitancePageFrequency(std::string_view hertz) {
    state_.p3_f = storedInput(hertz);
    return capacitancePageResult();
}

std::string ResonanceCalculator::capacitancePageInductance(std::string_view henries) {
    state_.p3_L = storedInput(henries);
    return capacitancePageResult();
}

std::string ResonanceCalculator::currentPageVoltage(std::string_view kilovolts) {
    state_.p4_U = storedInput(kilovolts, kiloFactor);
    return currentPageResult();
}

std::string ResonanceCalculator::currentPageFrequency(std::string_view hertz) {
    state_.p4_f = storedInput(hertz);
    return currentPageResult();
}

std::string ResonanceCalculator::currentPageCapacitance(std::string_view microfarads) {
    state_.p4_C = storedInput(microfarads, microFactor);
    return currentPageResult();
}

std::string ResonanceCalculator::frequencyPageResult() {
    // Two floats multiplied in double: for 1 H and 1 µF, the root of ≈1e-6 is ≈0.001, times 2π ≈
    // 0.0062832, reciprocal ≈ 159.155, shown as "159.15". A negative product gives NaN from the
    // root.
    const double product = static_cast<double>(state_.p1_L) * state_.p1_C;
    state_.p1_f = static_cast<float>(one / (squareRoot(product) * twoPi));
    return labelText(state_.p1_f, frequencyPageDecimals);
}

std::string ResonanceCalculator::inductancePageResult() {
    state_.p2_L = static_cast<float>(resonatingPartner(state_.p2_f, state_.p2_C));
    return labelText(state_.p2_L, inductancePageDecimals);
}

std::string ResonanceCalculator::capacitancePageResult() {
    state_.p3_C = static_cast<float>(resonatingPartner(state_.p3_f, state_.p3_L));
    // Held in farads at single precision, shown in microfarads.
    return labelText(state_.p3_C / microFactor, capacitancePageDecimals);
}

std::string ResonanceCalculator::currentPageResult() {
    // With 10000 V, 50 Hz and 1e-6 F, 50 · 1e-6 · 10000 = 0.5, times 2π ≈ 3.1416, shown as "3.14".
    // An infinite stored voltage times a zero frequency or capacitance gives NaN.
    const double current = ((static_cast<double>(state_.p4_f) * state_.p4_C) * state_.p4_U) * twoPi;
    state_.p4_I = static_cast<float>(current);
    return labelText(state_.p4_I, currentPageDecimals);
}

}  // namespace rescalc
