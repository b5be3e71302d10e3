/*
 * Computes the new first visible line for paging up and down.
 */
#include "manager/paging.h"

namespace velmora {

int pageUpTop(int top) {
    return top >= linesPerPage ? top - linesPerPage : 0;
}

std::optional<int> pageDownTop(int top, int count) {
    if (count < linesPerPage) {
        return std::nullopt;
    }
    // With top 86 and count 100, 86 + 14 is not below 100, so the result is 100 - 14 = 86, the
    // last full page.
    return top + linesPerPage < count ? top + linesPerPage : count - linesPerPage;
}

}  // namespace velmora
