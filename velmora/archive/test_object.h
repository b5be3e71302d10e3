#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archived_record.h"
#include "archive/record_filter.h"

namespace velmora {

// The kinds of object a lab tests.
inline constexpr std::array<std::string_view, 5> testObjectKinds = {"电缆", "变压器", "GIS",
                                                                    "开关柜", "其他"};

// What a lab requires of every test of an object, in the record's own units; a part left out
// asks nothing. No part set at all is no requirement.
struct TestRequirement {
    std::optional<qint64> minVoltage;  // hundredths of a kilovolt
    std::optional<qint64> minHoldSeconds;
    std::optional<qint64> minFrequency;  // hundredths of a hertz
    std::optional<qint64> maxFrequency;

    bool isSet() const { return minVoltage || minHoldSeconds || minFrequency || maxFrequency; }
    bool operator==(const TestRequirement&) const = default;
};

// Test numbers an object claims: both parts ("12-345"), or the first part for every second part
// ("12-").
struct NumberClaim {
    int part1 = 0;
    std::optional<int> part2;

    // Whether some test number falls under both.
    bool overlaps(const NumberClaim& other) const {
        return part1 == other.part1 && (!part2 || !other.part2 || *part2 == *other.part2);
    }
    // "12-345" or "12-", as the operator types it.
    QString text() const;
    auto operator<=>(const NumberClaim&) const = default;
};

// "12-345", "012-345", or "12-" (or "12", as a search takes it) for the first part; blanks around
// it ignored. Nothing for any other text.
std::optional<NumberClaim> parseNumberClaim(const QString& text);

// A test object of the lab: a cable phase, a transformer, a GIS bay, a switchgear panel.
struct TestObject {
    QString name;  // unique in the archive
    QString kind;  // one of testObjectKinds
    QString location;
    QString group;  // the circuit whose phases belong together; may be empty
    QString note;
    TestRequirement requirement;
    std::vector<NumberClaim> claims;  // in order

    bool operator==(const TestObject&) const = default;
};

// An object as the list of objects shows it.
struct TestObjectSummary {
    TestObject object;
    qint64 tests = 0;
    // Its latest test by test time, and that test's verdict.
    std::optional<ArchivedRecord> lastTest;
    QString lastVerdict;
};

inline constexpr std::string_view passedText = "合格";
inline constexpr std::string_view failedText = "不合格";
inline constexpr std::string_view noRequirementText = "无要求";

// The values of a test its verdict is computed from, in the record's own units.
struct VerdictValues {
    std::optional<int> outcome;  // the index of its text in outcomeTexts; none for the empty text
    qint64 testVoltage = 0;
    qint64 holdSeconds = 0;
    qint64 frequency = 0;
};

// The verdict of a test of an object that requires `requirement`: "无要求" when it requires
// nothing, else "合格", or "不合格：" with every reason that applies, joined by "、".
QString verdictOf(const TestRequirement& requirement, const VerdictValues& test);

// What a text of the verdict column asks for: "合格", "不合格" or "无要求".
std::optional<VerdictKind> parseVerdictKind(const QString& text);

}  // namespace velmora
