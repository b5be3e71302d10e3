/*
 * Reads test objects and their number claims from a connection in two queries that share one
 * condition on test_objects o. The first query fills each object's fields and requirement under
 * its id. The second query appends claims to those same entries. storedClaim turns the stored -1
 * back into a claim on every second part, and optionalInteger maps NULL requirement columns to
 * unset parts.
 */
#include "archive/test_object_rows.h"

namespace velmora {

NumberClaim storedClaim(int part1, int part2) {
    // (12, -1) becomes the claim "12-", and (12, 345) becomes "12-345".
    return {part1, part2 == everySecondPart ? std::nullopt : std::optional<int>(part2)};
}

std::optional<qint64> optionalInteger(const QSqlQuery& query, int column) {
    if (query.isNull(column)) {
        return std::nullopt;
    }
    return query.value(column).toLongLong();
}

std::map<qint64, TestObject> readTestObjects(const ArchiveConnection& connection,
                                             const QString& where, const QVariantList& values) {
    std::map<qint64, TestObject> objects;
    // `where` is spliced into the SQL text and `values` bind its placeholders; both queries use
    // the same pair, so they select the same objects.
    QSqlQuery rows = connection.run(
        QStringLiteral("SELECT o.id, o.name, o.kind, o.location, o.group_name, o.note,"
                       " o.min_voltage, o.min_hold_seconds, o.min_frequency, o.max_frequency"
                       " FROM test_objects o WHERE ") +
            where,
        values);
    while (rows.next()) {
        // operator[] creates the entry the first time an id is seen.
        TestObject& object = objects[rows.value(0).toLongLong()];
        object.name = rows.value(1).toString();
        object.kind = rows.value(2).toString();
        object.location = rows.value(3).toString();
        object.group = rows.value(4).toString();
        object.note = rows.value(5).toString();
        object.requirement = {optionalInteger(rows, 6), optionalInteger(rows, 7),
                              optionalInteger(rows, 8), optionalInteger(rows, 9)};
    }
    // The join lets the same condition on o select the claims. The ordering puts each object's
    // claims in ascending parts, so -1 (every second part) comes before any numbered second part
    // with the same first part.
    QSqlQuery claims = connection.run(
        QStringLiteral("SELECT c.object_id, c.number_part1, c.number_part2 FROM number_claims c"
                       " JOIN test_objects o ON o.id = c.object_id WHERE ") +
            where + QStringLiteral(" ORDER BY c.object_id, c.number_part1, c.number_part2"),
        values);
    while (claims.next()) {
        // Appends to the entry keyed by the claim's object id.
        objects[claims.value(0).toLongLong()].claims.push_back(
            storedClaim(claims.value(1).toInt(), claims.value(2).toInt()));
    }
    return objects;
}

}  // namespace velmora
