// Searching: a filter and an order made into SQL, so that the database does the work and a page
// of a million records costs no more than the page.
#include <QStringList>

#include <stdexcept>

#include "archive/archive.h"

namespace velmora {
namespace {

// The outcome as it is ordered and indexed: the empty outcome (NULL) as a code before every
// other, the same on both engines, which place NULL differently.
const QString outcomeCode = QStringLiteral("COALESCE(r.outcome, -1)");

struct SqlCondition {
    QString sql;
    QVariantList values;

    void add(const QString& part, const QVariantList& partValues) {
        sql += sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        sql += part;
        values << partValues;
    }
};

SqlCondition conditionOf(const RecordFilter& filter) {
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
    return condition;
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
    const SqlCondition condition = conditionOf(filter);
    // Every record came new with exactly one backup: a sum over the backups instead of a scan
    // of a million records.
    if (condition.values.isEmpty()) {
        return connection_
            ->value(QStringLiteral("SELECT COALESCE(SUM(new_records), 0) FROM backups"))
            .toLongLong();
    }
    return connection_
        ->value(QStringLiteral("SELECT COUNT(*) FROM records r") + condition.sql, condition.values)
        .toLongLong();
}

std::vector<ArchivedRecord> Archive::findRecords(const RecordFilter& filter,
                                                 const RecordOrder& order, const RecordKey& after,
                                                 int limit) {
    const QStringList columns = columnsOf(order.key);
    SqlCondition condition = conditionOf(filter);
    addPlaceAfter(condition, columns, order, after);
    QSqlQuery query = connection_->run(
        QStringLiteral("SELECT r.raw, b.name, ") + columns.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM records r JOIN backups b ON b.id = r.first_backup_id") +
            condition.sql + orderOf(columns, order) + QStringLiteral(" LIMIT ?"),
        condition.values << limit);
    std::vector<ArchivedRecord> records;
    records.reserve(static_cast<std::size_t>(limit));
    while (query.next()) {
        ArchivedRecord record{query.value(0).toByteArray(), query.value(1).toString(), {}};
        for (int c = 0; c < columns.size(); ++c) {
            record.key.push_back(query.value(2 + c).toLongLong());
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<RecordKey> Archive::keyAfter(const RecordFilter& filter, const RecordOrder& order,
                                           const RecordKey& after, qint64 count) {
    const QStringList columns = columnsOf(order.key);
    SqlCondition condition = conditionOf(filter);
    addPlaceAfter(condition, columns, order, after);
    // Counting is the one way to a place far down an order; the index alone is stepped through.
    QSqlQuery query =
        connection_->run(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM records r") + condition.sql +
                             orderOf(columns, order) + QStringLiteral(" LIMIT 1 OFFSET ?"),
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

}  // namespace velmora
