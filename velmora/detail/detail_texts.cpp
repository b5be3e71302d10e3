#include "detail_texts.h"

namespace velmora {

std::array<std::string, detailTextCount> detailTexts(const TestRecord& r) {
    using C = Column;
    // The time stamp groups month with day and minute with second, as the record list does.
    return {
        r[C::numberPart1] + "-" + r[C::numberPart2],
        r[C::year] + "-" + r[C::month] + r[C::day] + "/" + r[C::hour] + "-" + r[C::minute] +
            r[C::second],
        r[C::mode],
        r[C::result],
        r[C::frequency],
        r[C::lvOutput],
        r[C::testVoltage],
        r[C::lvCurrent],
        r[C::holdHours] + "时" + r[C::holdMinutes] + "分" + r[C::holdSeconds] + "秒",
        r[C::inductance],
        r[C::capacitance],
    };
}

}  // namespace velmora
