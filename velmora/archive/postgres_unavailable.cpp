// Builds without PostgreSQL's client library (the Windows one): a team archive is refused where it
// would be opened, and its configuration where it is read.
#include "archive/archive_connection.h"
#include "archive/record_storage.h"

namespace velmora {

bool teamArchivesBuiltIn() {
    return false;
}

void ArchiveConnection::openPostgres(ArchiveAccess) {
    throw OperatorFailure("无法连接试验记录档案 " + archiveName().toStdString() + "：" +
                          teamArchivesMissing);
}

int storeBackupRecordsInPostgres(const ArchiveConnection& connection, qint64, qint64, bool,
                                 const std::vector<IncomingRecord>&, const StoredProgress&) {
    throw OperatorFailure("无法写入试验记录档案 " + connection.archiveName().toStdString() + "：" +
                          teamArchivesMissing);
}

}  // namespace velmora
