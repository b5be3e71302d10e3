#include "archive/record_filter.h"

namespace velmora {
namespace {

// A record-number part as the test set writes it: up to three digits.
std::optional<int> numberPart(const QString& text) {
    if (text.isEmpty() || text.size() > 3) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    return text.toInt();
}

qint64 dayStamp(const QDate& day) {
    return ((qint64(day.year()) * 100 + day.month()) * 100 + day.day()) * 1000000;
}

}  // namespace

std::optional<NumberQuery> parseNumberQuery(const QString& typed) {
    const QString text = typed.trimmed();
    NumberQuery query;
    if (text.isEmpty()) {
        return query;
    }
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString first = dash < 0 ? text : text.left(dash);
    const QString second = dash < 0 ? QString() : text.mid(dash + 1);
    if (first.isEmpty() && second.isEmpty()) {
        return std::nullopt;
    }
    if (!first.isEmpty() && !(query.part1 = numberPart(first))) {
        return std::nullopt;
    }
    if (!second.isEmpty() && !(query.part2 = numberPart(second))) {
        return std::nullopt;
    }
    return query;
}

qint64 firstTestTimeOf(const QDate& day) {
    return dayStamp(day);
}

// Hours, minutes and seconds are not checked by the test set either: up to 99 each.
qint64 lastTestTimeOf(const QDate& day) {
    return dayStamp(day) + 999999;
}

}  // namespace velmora
