/*
 * Sets a non-default rounding mode and, under glibc, unmasked traps, then checks that
 * useDefaultFloatingPointEnvironment restores round-to-nearest so that zero division, invalid
 * roots and float overflow give no trap.
 */
#include "core/floating_point_environment.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace rescalc {
namespace {

TEST(FloatingPointEnvironment, RoundsToNearestAndNeverTraps) {
    std::fesetround(FE_UPWARD);
#if defined(__GLIBC__)
    // The trap controls are glibc extensions, hence the guards.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#endif
    useDefaultFloatingPointEnvironment();

    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__GLIBC__)
    EXPECT_EQ(fegetexcept(), 0);
#endif
    // A trap would end the test here.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(std::sqrt(-1.0 - zero)));
    EXPECT_TRUE(std::isinf(static_cast<float>(1e300 + zero)));
    EXPECT_EQ(static_cast<float>(1.0 / 3.0 + zero), 1.0f / 3.0f);
}

}  // namespace
}  // namespace rescalc
