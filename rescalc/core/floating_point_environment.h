#pragma once

namespace rescalc {

// Round to nearest with every floating-point exception masked and every flag cleared, so that
// no operation traps: a zero divisor gives an infinity, the root of a negative number NaN.
void useDefaultFloatingPointEnvironment();

}  // namespace rescalc
