#pragma once

#include <optional>

namespace velmora {

// The record list pages by 14 lines, whatever its height.
inline constexpr int linesPerPage = 14;

// The list's new first visible line after a page up.
int pageUpTop(int top);

// The new first visible line after a page down, or nothing when the list holds less than a
// page. The result may lie past the last full page; the list then scrolls only as far as it can.
std::optional<int> pageDownTop(int top, int count);

}  // namespace velmora
