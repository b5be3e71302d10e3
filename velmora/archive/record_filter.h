#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace velmora {

// The verdicts a search can ask for.
enum class VerdictKind {
    passed,         // "合格"
    failed,         // "不合格：…"
    noRequirement,  // "无要求"
};

// What a search of the archive asks for; every part left unset matches every record.
struct RecordFilter {
    std::optional<QDate> from;  // tests on this day or later
    std::optional<QDate> to;    // tests on this day or earlier
    std::optional<int> numberPart1;
    std::optional<int> numberPart2;
    std::optional<int> mode;     // 0 automatic, 1 manual
    std::optional<int> outcome;  // 0, 1 or 2 as the record codes it
    // Tests of the test object of this name; an empty name asks for the tests of no object.
    std::optional<QString> object;
    // Tests of objects whose verdict is this one.
    std::optional<VerdictKind> verdict;

    bool operator==(const RecordFilter&) const = default;
};

// The record number as typed by the operator: "12-345" (or "012-345") asks for both parts, "12"
// or "12-" for the first part, "-345" for the second; blanks around it are ignored, an empty
// text asks for any number. Nothing for a text that names no record number.
struct NumberQuery {
    std::optional<int> part1;
    std::optional<int> part2;
};
std::optional<NumberQuery> parseNumberQuery(const QString& text);

// The typed test time, YYYYMMDDhhmmss as a number, at the first and the last moment of a day.
qint64 firstTestTimeOf(const QDate& day);
qint64 lastTestTimeOf(const QDate& day);

}  // namespace velmora
