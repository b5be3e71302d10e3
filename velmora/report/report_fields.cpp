/*
 * Maps a record's columns straight to the thirteen bookmark texts, in the order they are typed
 * into the report.
 */
#include "report/report_fields.h"

#include "record/record_texts.h"

namespace velmora {

std::array<ReportField, reportFieldCount> reportFields(const TestRecord& r) {
    using C = Column;
    // sysj and syrq both join the same date columns without checks, so year 2011, month 07, day 04
    // gives "2011-07-04" plus the time, and the dated form.
    return {{
        {"sybh", testNumberText(r)},
        {"sysj", r[C::year] + "-" + r[C::month] + "-" + r[C::day] + " " + r[C::hour] + ":" +
                     r[C::minute] + ":" + r[C::second]},
        {"dydy", r[C::lvOutput]},
        {"sydy", r[C::testVoltage]},
        {"dydl", r[C::lvCurrent]},
        {"syq", ""},
        {"xzpl", r[C::frequency]},
        {"dldg", r[C::inductance]},
        {"jlbb", ""},
        {"dldr", r[C::capacitance]},
        {"nysj", holdTimeText(r)},
        {"syfs", r[C::mode]},
        {"syrq", r[C::year] + "年" + r[C::month] + "月" + r[C::day] + "日"},
    }};
}

}  // namespace velmora
