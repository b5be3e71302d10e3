#include "archive/record_storage.h"

namespace velmora {

int storeBackupRecords(const ArchiveConnection& connection, qint64 backupId,
                       const std::vector<IncomingRecord>& records, const StoredProgress& progress) {
    // The write lock is held: no other program takes an id meanwhile.
    const qint64 firstFreeId =
        connection.value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM records"))
            .toLongLong();
    if (connection.engine() == ArchiveLocation::Engine::sqlite) {
        return storeBackupRecordsInSqlite(connection, backupId, firstFreeId, records, progress);
    }
    return storeBackupRecordsInPostgres(connection, backupId, firstFreeId, records, progress);
}

}  // namespace velmora
