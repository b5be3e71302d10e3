#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The four numbers a control's Tag records: left, top, width, height for most controls,
// X1, X2, Y1, Y2 for a line. All in twips.
using LayoutTagValues = std::array<double, 4>;

// Each number as plain decimal text followed by four spaces: "150    240    1935    555    ".
std::string layoutTagText(double a, double b, double c, double d);

// The first four values of a tag. A value that is not followed by the four-space separator
// reads as 0, as do all after it. Nothing when a field before a separator is empty or not a
// finite number: such a tag was not written by the layout engine.
std::optional<LayoutTagValues> readLayoutTag(std::string_view text);

}  // namespace velmora
