#pragma once

#include <string>
#include <string_view>

namespace rescalc {

// The number at the start of text: optional spaces or tabs, an optional sign, decimal digits
// with an optional point ("12", "-0.5", ".5", "5."), and an optional exponent ("1e-6",
// "2.5E+3"). Whatever follows the number is ignored, so "50Hz" gives 50, "1,5" gives 1 and
// "1e" gives 1. The empty text and text that does not start with a number ("abc", "inf",
// "nan", "e5", "-") give 0. A number beyond the double range gives an infinity of its sign; one
// below the smallest subnormal gives 0.
double textToNumber(std::string_view text);

// The shortest decimal text that reads back to value, always in plain notation: "159.15",
// "0.000025", "-3", "25000000000000000000" (no exponent and no trailing zeros after the point).
// Negative zero is written "0". The infinities are written "Infinity" and "-Infinity", and
// every not-a-number value "NaN".
std::string numberToText(double value);

// value rounded to the given count of decimals (a negative count counts as 0). The result is
// the double nearest to the decimal rounding of value's exact binary value; a value exactly
// halfway goes to the even last digit (0.125 at 2 decimals gives 0.12, 0.375 gives 0.38).
// Infinities and not-a-number values come back unchanged.
double roundToDecimals(double value, int decimals);

// base raised to exponent; with 2.0 the square of base whatever its sign.
double power(double base, double exponent);

// The non-negative square root; not-a-number for a negative value.
double squareRoot(double value);

}  // namespace rescalc
