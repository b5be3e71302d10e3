// The tests of the archive's benchmarks: 120 tests a working day from 1 January 2001 on, over
// the feeders 1 to 999 with a running number per feeder, every test distinct. Test k of them is
// what make_bulk_rcp writes as record k % 3200 of file k / 3200 + 1.
#pragma once

#include "record/record_encoder.h"

namespace velmora::bulk {

constexpr int recordsPerFile = 3200;
constexpr int testsPerDay = 120;

inline int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

inline RecordFields test(long index) {
    long day = index / testsPerDay;
    int year = 2001;
    int month = 1;
    while (day >= daysInMonth(year, month)) {
        day -= daysInMonth(year, month);
        if (++month == 13) {
            month = 1;
            ++year;
        }
    }
    const int slot = static_cast<int>(index % testsPerDay);  // every 4.5 minutes from 08:00
    const int secondOfDay = 8 * 3600 + slot * 270;
    RecordFields r;
    r.year = static_cast<std::uint16_t>(year);
    r.monthDay = static_cast<std::uint16_t>(month * 100 + day + 1);
    r.hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    r.minuteSecond = static_cast<std::uint16_t>(secondOfDay / 60 % 60 * 100 + secondOfDay % 60);
    r.numberPart1 = static_cast<std::uint16_t>(index % 999 + 1);
    r.numberPart2 = static_cast<std::uint16_t>(index / 999 % 1000);
    r.outcome = static_cast<std::uint8_t>(index % 17 == 0 ? 1 : index % 29 == 0 ? 2 : 0);
    r.mode = index % 5 == 0 ? 1 : 0;
    r.frequency = static_cast<std::uint16_t>(3000 + index % 25000);
    r.testVoltage = static_cast<std::uint16_t>(1000 + index % 6000);
    r.lvOutput = static_cast<std::uint16_t>(r.testVoltage / 4);
    r.lvCurrent = static_cast<std::uint16_t>(5 + index % 300);
    r.inductance = static_cast<std::uint16_t>(32 + index % 1000);
    r.capacitance = static_cast<std::uint16_t>(1 + index % 120);
    r.holdMinutes = static_cast<std::uint16_t>(index % 4 == 0 ? 60 : 15);
    r.holdHours = static_cast<std::uint16_t>(r.holdMinutes / 60);
    r.holdMinutes = static_cast<std::uint16_t>(r.holdMinutes % 60);
    r.holdSeconds = 0;
    return r;
}

}  // namespace velmora::bulk
