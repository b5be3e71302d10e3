#include "viewer/detail_texts.h"

#include "record/record_texts.h"

namespace velmora {

std::array<std::string, detailTextCount> detailTexts(const TestRecord& r) {
    using C = Column;
    // The time stamp groups month with day and minute with second, as the record list does.
    return {
        testNumberText(r),
        r[C::year] + "-" + r[C::month] + r[C::day] + "/" + r[C::hour] + "-" + r[C::minute] +
            r[C::second],
        r[C::mode],
        r[C::result],
        r[C::frequency],
        r[C::lvOutput],
        r[C::testVoltage],
        r[C::lvCurrent],
        holdTimeText(r),
        r[C::inductance],
        r[C::capacitance],
    };
}

}  // namespace velmora
