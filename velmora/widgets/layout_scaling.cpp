/*
 * Turns a window's inner size into the whole twips recorded for it, takes the ratio of current to
 * recorded size, and multiplies a four-value tag by those ratios. Controls and lines differ only
 * in which tag slots count as horizontal.
 */
#include "widgets/layout_scaling.h"

#include <cmath>
#include <limits>

namespace velmora {

std::int32_t recordedSize(double innerSizeTwips) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // The negated test also rejects NaN, since every comparison with it is false; NaN and sizes
    // outside the int32 range record as 0.
    if (!(innerSizeTwips > lowest && innerSizeTwips < highest)) {
        return 0;
    }
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return static_cast<std::int32_t>(std::nearbyint(innerSizeTwips));
}

double scaleFactor(double innerSizeTwips, std::int32_t recordedSizeTwips) {
    if (recordedSizeTwips == 0) {
        return 0;
    }
    return innerSizeTwips / recordedSizeTwips;
}

LayoutTagValues scaledGeometry(const LayoutTagValues& tag, double horizontal, double vertical) {
    return {tag[0] * horizontal, tag[1] * vertical, tag[2] * horizontal, tag[3] * vertical};
}

LayoutTagValues scaledLineEnds(const LayoutTagValues& tag, double horizontal, double vertical) {
    return {tag[0] * horizontal, tag[1] * horizontal, tag[2] * vertical, tag[3] * vertical};
}

}  // namespace velmora
