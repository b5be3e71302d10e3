#pragma once

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "archive/archive_connection.h"
#include "archive/archived_record.h"

namespace velmora {

// One record of a backup's record list as it goes into the archive.
struct IncomingRecord {
    QByteArray raw;  // the 40 bytes as they were read
    TypedFields fields;
};

// The typed columns of records, named in the order of typedValues(), which both engines bind.
extern const char* const typedColumns;
inline constexpr std::size_t typedColumnCount = 12;
// None for a NULL.
std::array<std::optional<qint64>, typedColumnCount> typedValues(const TypedFields& fields);

// Told the number of records stored so far; may throw to stop, which leaves the transaction to
// be rolled back.
using StoredProgress = std::function<void(int stored)>;

// Stores the record list of backup `backupId`, whose row is in the archive already, inside the
// caller's WriteTransaction: each record the archive does not hold yet gets an id above all the
// archive's, rising along the list, and names that backup as its first; a record held already, or
// listed twice, keeps its id. Every position of the list is linked to its record. Returns how
// many records were new. Binds through the engine's own library on the archive's own
// connection, as Qt's layer costs more than the engine's work for an add's thousands of values.
// In an archive that holds test objects (`withObjects`), each new record is stored with the
// object that claims its number, if any, so that no second pass writes it again.
int storeBackupRecords(const ArchiveConnection& connection, qint64 backupId, bool withObjects,
                       const std::vector<IncomingRecord>& records,
                       const StoredProgress& progress = {});

// The object that claims the number of the record being inserted, whose number parts are
// `part1` and `part2` (SQL expressions); claims never overlap, so at most one.
QString claimingObject(const QString& part1, const QString& part2);

// Each engine's way, on the same terms.
int storeBackupRecordsInSqlite(const ArchiveConnection& connection, qint64 backupId,
                               qint64 firstFreeId, bool withObjects,
                               const std::vector<IncomingRecord>& records,
                               const StoredProgress& progress);
int storeBackupRecordsInPostgres(const ArchiveConnection& connection, qint64 backupId,
                                 qint64 firstFreeId, bool withObjects,
                                 const std::vector<IncomingRecord>& records,
                                 const StoredProgress& progress);

}  // namespace velmora
