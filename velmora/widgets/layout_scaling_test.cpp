/*
 * Checks half-to-even rounding of recorded sizes, the size ratio with its zero case, and which tag
 * slots each scaling function treats as horizontal.
 */
#include "widgets/layout_scaling.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RecordedSize, RoundsHalvesToEven) {
    EXPECT_EQ(recordedSize(10770), 10770);
    EXPECT_EQ(recordedSize(10770.4), 10770);
    EXPECT_EQ(recordedSize(10770.6), 10771);
    // Halves go to the even neighbour: 10770.5 goes down to 10770, and 10771.5 goes up to 10772.
    EXPECT_EQ(recordedSize(10770.5), 10770);
    EXPECT_EQ(recordedSize(10771.5), 10772);
    EXPECT_EQ(recordedSize(0), 0);
}

TEST(ScaleFactor, IsCurrentOverRecordedAndZeroWhenNothingWasRecorded) {
    EXPECT_DOUBLE_EQ(scaleFactor(21540, 10770), 2.0);
    EXPECT_DOUBLE_EQ(scaleFactor(3075, 6150), 0.5);
    EXPECT_DOUBLE_EQ(scaleFactor(0, 6150), 0.0);
    EXPECT_DOUBLE_EQ(scaleFactor(10770, 0), 0.0);
}

TEST(Scaling, ControlsScaleLeftAndWidthAcrossButLinesScaleTheirFirstTwoValuesAcross) {
    const LayoutTagValues command7{150, 240, 1935, 555};
    EXPECT_EQ(scaledGeometry(command7, 2, 1), (LayoutTagValues{300, 240, 3870, 555}));
    const LayoutTagValues line1{360, 1680, 3120, 3120};
    // With 2 across and 0.5 down, X1 and X2 double while Y1 and Y2 halve.
    EXPECT_EQ(scaledLineEnds(line1, 2, 0.5), (LayoutTagValues{720, 3360, 1560, 1560}));
}

}  // namespace
}  // namespace velmora
