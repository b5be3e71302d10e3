#pragma once

#include <cstdint>

#include "widgets/layout_tag.h"

namespace velmora {

// A window's inner size as its recorded whole twips, rounded half to even.
std::int32_t recordedSize(double innerSizeTwips);

// Current inner size over the recorded one; 0 when nothing was recorded.
double scaleFactor(double innerSizeTwips, std::int32_t recordedSizeTwips);

// A control's tag (left, top, width, height) scaled to the window's current size.
// A line's tag (X1, X2, Y1, Y2) scaled likewise; there the first two values are horizontal.
LayoutTagValues scaledGeometry(const LayoutTagValues& tag, double horizontal, double vertical);
LayoutTagValues scaledLineEnds(const LayoutTagValues& tag, double horizontal, double vertical);

}  // namespace velmora
