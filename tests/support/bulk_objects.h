// The 1,000 test objects of the benchmarks' large archive (make_large_archive --objects), over
// the tests of tools/bulk_tests.h: objects 1 to 979 claim the first part of their number ("7-",
// about 1,002 tests each), objects 980 to 1000 claim ten both-part numbers each in the first
// parts 980 to 989; the first parts 990 to 999 are claimed by no object. Their requirements vary
// with the number, so that the tests' verdicts do too.
#pragma once

#include <QString>

#include <vector>

#include "archive/test_object.h"

namespace velmora::bulk {

inline constexpr int objectCount = 1000;

inline QString objectName(int number) {
    return QStringLiteral("试品%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Object `number`, 1 to objectCount.
inline TestObject testObject(int number) {
    TestObject object;
    object.name = objectName(number);
    object.kind = QString::fromUtf8(testObjectKinds[number % testObjectKinds.size()]);
    object.location = QStringLiteral("变电站%1").arg(number / 50 + 1);
    object.group = QStringLiteral("回路%1").arg((number - 1) / 3 + 1);
    if (number < 980) {
        object.claims.push_back({number, std::nullopt});
    } else {
        const int j = number - 980;
        for (int part2 = j / 10 * 10; part2 < j / 10 * 10 + 10; ++part2) {
            object.claims.push_back({980 + j % 10, part2});
        }
    }
    // The tests' voltages run from 10.00 to 69.99 kV, a quarter of them held an hour and the
    // rest 15 minutes, their frequencies from 30.00 to 279.99 Hz.
    switch (number % 4) {
        case 0:  // no requirement: 无要求
            break;
        case 1:  // about half pass
            object.requirement.minVoltage = 4000;
            break;
        case 2:  // nearly all pass
            object.requirement = {2000, 15 * 60, 2000, 30000};
            break;
        default:  // about a fifth pass
            object.requirement.minHoldSeconds = 3600;
            object.requirement.minFrequency = 3000;
            object.requirement.maxFrequency = 25000;
            break;
    }
    return object;
}

// A claim of the first parts no object claims: about 10,020 of the large archive's tests.
inline TestObject tenThousandTestsObject() {
    TestObject object;
    object.name = QStringLiteral("新试品");
    object.kind = QString::fromUtf8(testObjectKinds.back());
    for (int part1 = 990; part1 <= 999; ++part1) {
        object.claims.push_back({part1, std::nullopt});
    }
    object.requirement.minVoltage = 3000;
    return object;
}

}  // namespace velmora::bulk
