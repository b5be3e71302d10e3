/*
 * Checks dragStep first with a table of single moves. Each case gives the anchor before, the
 * buttons, the pointer and the expected result and anchor after. Two standalone tests follow, one
 * on float precision and one on a drag of several moves.
 */
#include "viewer/window_drag.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

struct DragCase {
    const char* name;
    DragAnchor anchorBefore;
    DragButtons buttons;
    float x;
    float y;
    std::optional<WindowPlace> movedTo;
    DragAnchor anchorAfter;
};

// Every table case starts from this window place, and each movedTo expectation is reckoned from
// it.
const WindowPlace window{3000, 1500};

class DragStep : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragStep, MovesOrSetsTheAnchor) {
    const DragCase& c = GetParam();
    DragAnchor anchor = c.anchorBefore;
    // An empty movedTo means no move is expected, and std::optional's == compares engagement
    // before the values.
    EXPECT_EQ(dragStep(anchor, c.buttons, window, c.x, c.y), c.movedTo);
    EXPECT_EQ(anchor, c.anchorAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragStep,
    ::testing::Values(
        DragCase{"PlainMoveSetsAnchor", {7, 8}, DragButtons::none, 450, 315, {}, {450, 315}},
        DragCase{"AnchorRoundsHalfToEven", {}, DragButtons::none, 100.5f, 101.5f, {}, {100, 102}},
        DragCase{"NegativeHalfToEven", {}, DragButtons::none, -2.5f, -3.5f, {}, {-2, -4}},
        DragCase{"AnchorRoundsToNearest", {}, DragButtons::none, 10.4f, 10.6f, {}, {10, 11}},
        DragCase{"AnchorHoldsBeyondSixteenBits",
                 {},
                 DragButtons::none,
                 40000,
                 -40000,
                 {},
                 {40000, -40000}},
        DragCase{"LeftMovesByDisplacementFromAnchor",
                 {450, 315},
                 DragButtons::leftAlone,
                 480,
                 300,
                 WindowPlace{3030, 1485},
                 {450, 315}},
        DragCase{"LeftAtAnchorStaysPut",
                 {450, 315},
                 DragButtons::leftAlone,
                 450,
                 315,
                 WindowPlace{3000, 1500},
                 {450, 315}},
        DragCase{"FirstMoveWithButtonDownUsesZeroAnchor",
                 {},
                 DragButtons::leftAlone,
                 450,
                 315,
                 WindowPlace{3450, 1815},
                 {}},
        DragCase{"LeftWithFractionalPointer",
                 {0, 0},
                 DragButtons::leftAlone,
                 7.5f,
                 0.25f,
                 WindowPlace{3007.5f, 1500.25f},
                 {}},
        DragCase{
            "OtherButtonsDoNothing", {450, 315}, DragButtons::other, 900, 900, {}, {450, 315}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DragStep, ComputesInSinglePrecision) {
    DragAnchor anchor{};
    // 16777216 is 2^24, where the spacing between floats reaches 2, so adding 1 rounds back to
    // 16777216.
    const auto moved = dragStep(anchor, DragButtons::leftAlone, {16777216.0f, 0}, 1, 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left, 16777216.0f);
}

TEST(DragStep, DragFollowsThePointerAcrossMoves) {
    DragAnchor anchor{};
    WindowPlace place{3000, 1500};
    // Sets the anchor at 600, 400 before the button goes down.
    dragStep(anchor, DragButtons::none, place, 600, 400);
    // The window follows, so the pointer stays at the anchor point of the client area.
    for (const auto& [dx, dy] : {std::pair{15.0f, 30.0f}, {-45.0f, 0.0f}, {0.0f, -15.0f}}) {
        // The moved window is fed back each time, so the returned place is always place + dx,
        // place + dy. The three steps sum to -30 across and +15 down, which gives 2970, 1515.
        const auto moved = dragStep(anchor, DragButtons::leftAlone, place, 600 + dx, 400 + dy);
        ASSERT_TRUE(moved);
        place = *moved;
    }
    EXPECT_EQ(place, (WindowPlace{2970, 1515}));
    // Moves with the left button held never change the anchor.
    EXPECT_EQ(anchor, (DragAnchor{600, 400}));
}

}  // namespace
}  // namespace velmora
