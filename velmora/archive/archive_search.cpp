// Searching: a filter and an order made into SQL, so that the database does the work and a page
// of a million records costs no more than the page.
#include <QStringList>

#include "archive/archive.h"

namespace velmora {
namespace {

struct SqlCondition {
    QString sql;
    QVariantList values;
};

SqlCondition conditionOf(const RecordFilter& filter) {
    SqlCondition condition;
    const auto add = [&condition](const char* sql, const QVariant& value) {
        condition.sql +=
            condition.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        condition.sql += QLatin1String(sql);
        condition.values << value;
    };
    if (filter.from) {
        add("r.test_time >= ?", firstTestTimeOf(*filter.from));
    }
    if (filter.to) {
        add("r.test_time <= ?", lastTestTimeOf(*filter.to));
    }
    if (filter.numberPart1) {
        add("r.number_part1 = ?", *filter.numberPart1);
    }
    if (filter.numberPart2) {
        add("r.number_part2 = ?", *filter.numberPart2);
    }
    if (filter.mode) {
        add("r.mode = ?", *filter.mode);
    }
    if (filter.outcome) {
        add("r.outcome = ?", *filter.outcome);
    }
    return condition;
}

QStringList columnsOf(RecordOrderKey key) {
    switch (key) {
        case RecordOrderKey::number:
            return {"r.number_part1", "r.number_part2"};
        case RecordOrderKey::time:
            return {"r.test_time"};
        case RecordOrderKey::mode:
            return {"r.mode"};
        case RecordOrderKey::outcome:
            return {"r.outcome"};
        case RecordOrderKey::frequency:
            return {"r.frequency"};
        case RecordOrderKey::lvOutput:
            return {"r.lv_output"};
        case RecordOrderKey::testVoltage:
            return {"r.test_voltage"};
        case RecordOrderKey::lvCurrent:
            return {"r.lv_current"};
        case RecordOrderKey::holdTime:
            return {"r.hold_seconds"};
        case RecordOrderKey::inductance:
            return {"r.inductance"};
        case RecordOrderKey::capacitance:
            return {"r.capacitance"};
        case RecordOrderKey::backup:
            return {"r.first_backup_id"};
    }
    return {};
}

QString orderOf(const RecordOrder& order) {
    // The id last: a page always follows the one before it, whatever ties the key has.
    const QStringList columns = columnsOf(order.key) << QStringLiteral("r.id");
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
                                                 const RecordOrder& order, qint64 offset,
                                                 int limit) {
    const SqlCondition condition = conditionOf(filter);
    QVariantList values = condition.values;
    values << limit << offset;
    QSqlQuery query =
        connection_->run(QStringLiteral("SELECT r.id, r.raw, b.name FROM records r"
                                        " JOIN backups b ON b.id = r.first_backup_id") +
                             condition.sql + orderOf(order) + QStringLiteral(" LIMIT ? OFFSET ?"),
                         values);
    std::vector<ArchivedRecord> records;
    records.reserve(static_cast<std::size_t>(limit));
    while (query.next()) {
        records.push_back(
            {query.value(0).toLongLong(), query.value(1).toByteArray(), query.value(2).toString()});
    }
    return records;
}

}  // namespace velmora
