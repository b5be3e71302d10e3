/*
 * Turns pointer moves into window moves. A move with no button held records the pointer's client
 * position, rounded to whole twips, as the anchor. A later move with only the left button held
 * returns a window place that keeps the anchored client point under the pointer.
 */
#include "viewer/window_drag.h"

#include <cmath>
#include <limits>

namespace velmora {
namespace {

// Nearest whole twip, a half to the even neighbour; pinned to the anchor's range.
std::int32_t roundToWholeTwip(float value) {
    // The int32 minimum is a power of two, so it and its negation are exact floats. beyondHighest
    // is one past the int32 maximum, so any value at or above it would overflow the cast.
    constexpr float lowest = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float beyondHighest = -lowest;
    const float rounded = std::nearbyint(value);
    // The test is written negated so that NaN also lands here and maps to the minimum.
    if (!(rounded >= lowest)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= beyondHighest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::optional<WindowPlace> dragStep(DragAnchor& anchor, DragButtons buttons, WindowPlace window,
                                    float x, float y) {
    switch (buttons) {
        case DragButtons::leftAlone:
            // The window moves by the pointer's displacement from the anchor, for example anchor
            // 450, 315 with pointer 480, 300 takes a window at 3000, 1500 to 3030, 1485. The
            // anchor is left as it is, so each move measures from the same client point.
            return WindowPlace{window.left - static_cast<float>(anchor.x) + x,
                               window.top - static_cast<float>(anchor.y) + y};
        case DragButtons::none:
            anchor = {roundToWholeTwip(x), roundToWholeTwip(y)};
            return std::nullopt;
        case DragButtons::other:
            break;
    }
    return std::nullopt;
}

}  // namespace velmora
