// Searching: a filter and an order made into SQL, so that the database does the work and a page
// of a million records costs no more than the page.
#include <QStringList>

#include <stdexcept>

#include "archive/archive.h"
#include "archive/test_object_rows.h"

namespace velmora {
namespace {

// The outcome as it is ordered and indexed: the empty outcome (NULL) as a code before every
// other, the same on both engines, which place NULL differently.
const QString outcomeCode = QStringLiteral("COALESCE(r.outcome, -1)");

// A test's object, for its name, its requirement and a verdict.
const QString objectJoin = QStringLiteral(" LEFT JOIN test_objects o ON o.id = r.object_id");

// Whether the test's object requires anything, and whether the test meets all of it; the
// verdict's text is made from the same values by verdictOf(). The outcome is written "+r.outcome"
// so that no engine takes the outcome's index for it: every value a verdict needs is in
// records_by_object, and a count of a verdict reads that index alone.
const QString requirementSet = QStringLiteral(
    "(o.min_voltage IS NOT NULL OR o.min_hold_seconds IS NOT NULL"
    " OR o.min_frequency IS NOT NULL OR o.max_frequency IS NOT NULL)");
const QString requirementMet = QStringLiteral(
    "(COALESCE(+r.outcome, -1) = 0"
    " AND (o.min_voltage IS NULL OR r.test_voltage >= o.min_voltage)"
    " AND (o.min_hold_seconds IS NULL OR r.hold_seconds >= o.min_hold_seconds)"
    " AND (o.min_frequency IS NULL OR r.frequency >= o.min_frequency)"
    " AND (o.max_frequency IS NULL OR r.frequency <= o.max_frequency))");

QString verdictCondition(VerdictKind verdict) {
    switch (verdict) {
        case VerdictKind::passed:
            return QStringLiteral("o.id IS NOT NULL AND ") + requirementSet +
                   QStringLiteral(" AND ") + requirementMet;
        case VerdictKind::failed:
            return QStringLiteral("o.id IS NOT NULL AND ") + requirementSet +
                   QStringLiteral(" AND NOT ") + requirementMet;
        case VerdictKind::noRequirement:
            return QStringLiteral("o.id IS NOT NULL AND NOT ") + requirementSet;
    }
    return {};
}

struct SqlCondition {
    QString sql;
    QVariantList values;
    bool needsObject = false;  // refers to the test's object, o

    void add(const QString& part, const QVariantList& partValues) {
        sql += sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        sql += part;
        values << partValues;
    }
};

// An archive without test objects holds tests of no object only.
SqlCondition conditionOf(const RecordFilter& filter, bool holdsTestObjects) {
    SqlCondition condition;
    if (filter.from) {
        condition.add(QStringLiteral("r.test_time >= ?"), {firstTestTimeOf(*filter.from)});
    }
    if (filter.to) {
        condition.add(QStringLiteral("r.test_time <= ?"), {lastTestTimeOf(*filter.to)});
    }
    if (filter.numberPart1) {
        condition.add(QStringLiteral("r.number_part1 = ?"), {*filter.numberPart1});
    }
    if (filter.numberPart2) {
        condition.add(QStringLiteral("r.number_part2 = ?"), {*filter.numberPart2});
    }
    if (filter.mode) {
        condition.add(QStringLiteral("r.mode = ?"), {*filter.mode});
    }
    if (filter.outcome) {
        condition.add(outcomeCode + QStringLiteral(" = ?"), {*filter.outcome});
    }
    const bool ofSomeObject =
        (filter.object && !filter.object->isEmpty()) || filter.verdict.has_value();
    if (!holdsTestObjects) {
        if (ofSomeObject) {
            condition.add(QStringLiteral("1 = 0"), {});
        }
        return condition;
    }
    if (filter.object) {
        if (filter.object->isEmpty()) {
            condition.add(QStringLiteral("r.object_id IS NULL"), {});
        } else {
            condition.add(
                QStringLiteral("r.object_id = (SELECT id FROM test_objects WHERE name = ?)"),
                {*filter.object});
        }
    }
    if (filter.verdict) {
        condition.add(verdictCondition(*filter.verdict), {});
        condition.needsObject = true;
    }
    return condition;
}

// The tables a condition reads: a verdict is only ever of a test of an object.
QString tablesOf(const SqlCondition& condition) {
    return QStringLiteral(" FROM records r") +
           (condition.needsObject ? QStringLiteral(" JOIN test_objects o ON o.id = r.object_id")
                                  : QString());
}

// The columns of an order, the id last; each list is the start of an index of schema.sql.
QStringList columnsOf(RecordOrderKey key) {
    switch (key) {
        case RecordOrderKey::number:
            return {"r.number_part1", "r.number_part2", "r.id"};
        case RecordOrderKey::time:
            return {"r.test_time", "r.id"};
        case RecordOrderKey::mode:
            return {"r.mode", "r.test_time", "r.id"};
        case RecordOrderKey::outcome:
            return {outcomeCode, "r.test_time", "r.id"};
    }
    return {};
}

// The records after `after` in the order. The first column's bound stands alone as well: with it
// SQLite seeks the index on the outcome's expression instead of scanning it from its start.
void addPlaceAfter(SqlCondition& condition, const QStringList& columns, const RecordOrder& order,
                   const RecordKey& after) {
    if (after.empty()) {
        return;
    }
    if (after.size() != static_cast<std::size_t>(columns.size())) {
        throw std::invalid_argument("a record key of another order");
    }
    QStringList marks;
    QVariantList values;
    for (const qint64 value : after) {
        marks << QStringLiteral("?");
        values << value;
    }
    condition.add(columns.front() + (order.descending ? " <= ?" : " >= ?"), {values.front()});
    condition.add(QStringLiteral("(%1) %2 (%3)")
                      .arg(columns.join(QStringLiteral(", ")),
                           order.descending ? QStringLiteral("<") : QStringLiteral(">"),
                           marks.join(QStringLiteral(", "))),
                  values);
}

QString orderOf(const QStringList& columns, const RecordOrder& order) {
    const QString direction = order.descending ? QStringLiteral(" DESC") : QString();
    return QStringLiteral(" ORDER BY ") + columns.join(direction + QStringLiteral(", ")) +
           direction;
}

}  // namespace

qint64 Archive::countRecords(const RecordFilter& filter) {
    const SqlCondition condition = conditionOf(filter, holdsTestObjects_);
    // Every record came new with exactly one backup: a sum over the backups instead of a scan
    // of a million records.
    if (condition.sql.isEmpty()) {
        return connection_
            ->value(QStringLiteral("SELECT COALESCE(SUM(new_records), 0) FROM backups"))
            .toLongLong();
    }
    return connection_
        ->value(QStringLiteral("SELECT COUNT(*)") + tablesOf(condition) + condition.sql,
                condition.values)
        .toLongLong();
}

std::vector<ArchivedRecord> Archive::findRecords(const RecordFilter& filter,
                                                 const RecordOrder& order, const RecordKey& after,
                                                 int limit) {
    const QStringList columns = columnsOf(order.key);
    SqlCondition condition = conditionOf(filter, holdsTestObjects_);
    addPlaceAfter(condition, columns, order, after);
    // The object's name and requirement, and the test's values a verdict is made of.
    const QString objectColumns =
        holdsTestObjects_ ? QStringLiteral(
                                "o.name, o.min_voltage, o.min_hold_seconds, o.min_frequency,"
                                " o.max_frequency, r.outcome, r.test_voltage, r.hold_seconds,"
                                " r.frequency, ")
                          : QString();
    QSqlQuery query = connection_->run(
        QStringLiteral("SELECT r.raw, b.name, ") + objectColumns +
            columns.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM records r JOIN backups b ON b.id = r.first_backup_id") +
            (holdsTestObjects_ ? objectJoin : QString()) + condition.sql + orderOf(columns, order) +
            QStringLiteral(" LIMIT ?"),
        condition.values << limit);
    const int keyColumn = holdsTestObjects_ ? 11 : 2;
    std::vector<ArchivedRecord> records;
    records.reserve(static_cast<std::size_t>(limit));
    while (query.next()) {
        ArchivedRecord record;
        record.raw = query.value(0).toByteArray();
        record.backupPath = query.value(1).toString();
        if (holdsTestObjects_ && !query.isNull(2)) {
            record.objectName = query.value(2).toString();
            const TestRequirement requirement{optionalInteger(query, 3), optionalInteger(query, 4),
                                              optionalInteger(query, 5), optionalInteger(query, 6)};
            VerdictValues values;
            if (const std::optional<qint64> outcome = optionalInteger(query, 7)) {
                values.outcome = static_cast<int>(*outcome);
            }
            values.testVoltage = query.value(8).toLongLong();
            values.holdSeconds = query.value(9).toLongLong();
            values.frequency = query.value(10).toLongLong();
            record.verdict = verdictOf(requirement, values);
        }
        for (int c = 0; c < columns.size(); ++c) {
            record.key.push_back(query.value(keyColumn + c).toLongLong());
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<RecordKey> Archive::keyAfter(const RecordFilter& filter, const RecordOrder& order,
                                           const RecordKey& after, qint64 count) {
    const QStringList columns = columnsOf(order.key);
    SqlCondition condition = conditionOf(filter, holdsTestObjects_);
    addPlaceAfter(condition, columns, order, after);
    // Counting is the one way to a place far down an order; the index alone is stepped through.
    QSqlQuery query = connection_->run(
        QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + tablesOf(condition) +
            condition.sql + orderOf(columns, order) + QStringLiteral(" LIMIT 1 OFFSET ?"),
        condition.values << count - 1);
    if (!query.next()) {
        return std::nullopt;
    }
    RecordKey key;
    for (int c = 0; c < columns.size(); ++c) {
        key.push_back(query.value(c).toLongLong());
    }
    return key;
}

qint64 Archive::assignTests(const RecordFilter& filter, const std::optional<QString>& name) {
    const SqlCondition condition = conditionOf(filter, holdsTestObjects_);
    return assignTestsWhere(QStringLiteral("id IN (SELECT r.id") + tablesOf(condition) +
                                condition.sql + QLatin1Char(')'),
                            condition.values, name);
}

}  // namespace velmora
