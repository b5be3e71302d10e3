/*
 * Joins decoded columns into combined display texts, for example "012", "-" and "345" into
 * "012-345".
 */
#include "record/record_texts.h"

namespace velmora {

std::string testNumberText(const TestRecord& r) {
    return r[Column::numberPart1] + "-" + r[Column::numberPart2];
}

std::string holdTimeText(const TestRecord& r) {
    return r[Column::holdHours] + "时" + r[Column::holdMinutes] + "分" + r[Column::holdSeconds] +
           "秒";
}

}  // namespace velmora
