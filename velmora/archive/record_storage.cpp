/*
 * Names the typed columns and builds their values in one shared order, then stores a backup's
 * records by reading the first free id and handing the list to the SQLite or the PostgreSQL path,
 * both of which bind those columns in that order.
 */
#include "archive/record_storage.h"

namespace velmora {

const char* const typedColumns =
    "test_time, number_part1, number_part2, mode, outcome, frequency, lv_output, test_voltage,"
    " lv_current, inductance, capacitance, hold_seconds";

std::array<std::optional<qint64>, typedColumnCount> typedValues(const TypedFields& f) {
    // Twelve entries in the order of typedColumns: a field moved in one list must move in the
    // other, or its values land in the wrong column.
    return {f.testTime, f.numberPart1, f.numberPart2, f.mode,       f.outcome,     f.frequency,
            f.lvOutput, f.testVoltage, f.lvCurrent,   f.inductance, f.capacitance, f.holdSeconds};
}

QString claimingObject(const QString& part1, const QString& part2) {
    // A claim whose second part is -1 also matches, so it claims every second part under its first
    // part.
    return QStringLiteral("(SELECT c.object_id FROM number_claims c WHERE c.number_part1 = ") +
           part1 + QStringLiteral(" AND c.number_part2 IN (") + part2 + QStringLiteral(", -1))");
}

int storeBackupRecords(const ArchiveConnection& connection, qint64 backupId, bool withObjects,
                       const std::vector<IncomingRecord>& records, const StoredProgress& progress) {
    // The write lock is held: no other program takes an id meanwhile.
    const qint64 firstFreeId =
        connection.value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM records"))
            .toLongLong();
    if (connection.engine() == ArchiveLocation::Engine::sqlite) {
        return storeBackupRecordsInSqlite(connection, backupId, firstFreeId, withObjects, records,
                                          progress);
    }
    return storeBackupRecordsInPostgres(connection, backupId, firstFreeId, withObjects, records,
                                        progress);
}

}  // namespace velmora
