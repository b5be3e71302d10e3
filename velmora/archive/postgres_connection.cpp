// A team archive's connection through Qt's PostgreSQL driver, with libpq's notices kept.
#include <QSqlDriver>

#include <libpq-fe.h>

#include "archive/archive_connection.h"

namespace velmora {
namespace {

// In place of libpq's own receiver, which prints every notice on standard error.
void keepServerNotice(void* reason, const PGresult* notice) {
    // Class 57P: the server ends the connection, and says why, before it goes.
    const char* code = PQresultErrorField(notice, PG_DIAG_SQLSTATE);
    const char* message = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
    if (code != nullptr && message != nullptr && qstrncmp(code, "57P", 3) == 0) {
        *static_cast<QString*>(reason) = QString::fromUtf8(message);
    }
}

}  // namespace

bool teamArchivesBuiltIn() {
    return true;
}

void ArchiveConnection::openPostgres(ArchiveAccess access) {
    const PostgresArchive& server = location_.postgres;
    QSqlDatabase db = database();
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    QString options = QStringLiteral("connect_timeout=10");
    if (!server.sslmode.isEmpty() && isKnownSslMode(server.sslmode)) {
        options += QStringLiteral(";sslmode=") + server.sslmode;
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        throw OperatorFailure("无法连接试验记录档案 " + archiveName().toStdString() + "：" +
                              db.lastError().text().trimmed().toStdString());
    }
    // Qt's driver hands out libpq's connection, its type named by the struct or its typedef.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
                             qstrcmp(handle.typeName(), "PGconn*") == 0)) {
        PQsetNoticeReceiver(*static_cast<PGconn* const*>(handle.constData()), &keepServerNotice,
                            &serverShutdownReason_);
    }
    if (access == ArchiveAccess::readOnly) {
        // The server refuses every write of this session, whatever a statement would do.
        plain(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
}

}  // namespace velmora
