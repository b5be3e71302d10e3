// A team archive's connection through Qt's PostgreSQL driver, with libpq's notices kept.
#include <QSqlDriver>

#include <libpq-fe.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

#include <algorithm>

#include "archive/archive_connection.h"
#include "archive/archive_waits.h"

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

// libpq's bounds on reaching the server and on a server that goes out of reach: the connection's
// start, and TCP's keepalives and user timeout (ignored on a Unix socket and where the system has
// none), each within the wait limit.
QString connectionBounds() {
    const qint64 wait = archiveWaitLimit().count();
    return QStringLiteral(
               "connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
               "keepalives_interval=%3;keepalives_count=3;tcp_user_timeout=%4")
        .arg(std::min<qint64>(wait, 10))
        .arg(std::max<qint64>(wait / 2, 1))
        .arg(std::max<qint64>(wait / 6, 1))
        .arg(wait * 1000);
}

PGconn* serverOf(const QSqlDriver* driver) {
    // Qt's driver hands out libpq's connection, its type named by the struct or its typedef.
    const QVariant handle = driver->handle();
    return handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
                                qstrcmp(handle.typeName(), "PGconn*") == 0)
               ? *static_cast<PGconn* const*>(handle.constData())
               : nullptr;
}

// Ends the connection under libpq, so that a statement waiting on it fails at once; the socket
// stays open until libpq closes it. Called on the watch's thread while the connection's own is
// blocked on the server: Qt set the driver's connection before its opening's first statement, and
// a connection still being made has none yet (libpq's connect_timeout bounds that wait).
void cutConnection(const QSqlDriver* driver) {
#ifdef Q_OS_UNIX
    if (PGconn* server = serverOf(driver); server != nullptr && PQsocket(server) >= 0) {
        ::shutdown(PQsocket(server), SHUT_RDWR);
    }
#else
    Q_UNUSED(driver);
#endif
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
    QString options = connectionBounds();
    if (!server.sslmode.isEmpty() && isKnownSslMode(server.sslmode)) {
        options += QStringLiteral(";sslmode=") + server.sslmode;
    }
    db.setConnectOptions(options);
    // Qt's driver runs statements of its own while it opens the connection.
    silenceWatch_ = std::make_unique<ServerSilenceWatch>(
        "试验记录档案 " + archiveName().toStdString() + " 的服务器",
        [driver = db.driver()] { cutConnection(driver); });
    bool opened = false;
    {
        const ServerSilenceWatch::Statement watched(silenceWatch_.get());
        opened = db.open();
    }
    if (silenceWatch_->cut()) {
        throw ArchiveWaitExpired("无法连接试验记录档案 " + archiveName().toStdString() +
                                 "：服务器在 " + std::to_string(archiveSilenceLimit().count()) +
                                 " 秒内没有回答");
    }
    if (!opened) {
        throw OperatorFailure("无法连接试验记录档案 " + archiveName().toStdString() + "：" +
                              db.lastError().text().trimmed().toStdString());
    }
    if (PGconn* server = serverOf(db.driver())) {
        PQsetNoticeReceiver(server, &keepServerNotice, &serverShutdownReason_);
    }
    // Waits the server itself ends: for a lock another session holds, and for a statement.
    plain(QStringLiteral("SET lock_timeout = %1")
              .arg(std::chrono::milliseconds(archiveWaitLimit()).count()));
    plain(QStringLiteral("SET statement_timeout = %1")
              .arg(std::chrono::milliseconds(archiveStatementLimit()).count()));
    if (access == ArchiveAccess::readOnly) {
        readEverythingInOneReadOnlyTransaction();
    }
}

void ArchiveConnection::readEverythingInOneReadOnlyTransaction() {
    // The server refuses every write of this session, whatever a statement would do. Each
    // statement of its own would start a transaction of the session's default, which a function
    // of the other archive may have set back to read-write: so the whole session is one
    // transaction, read-only from its start, that nothing it runs can turn.
    plain(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    // Its tables looked for in its own schema alone; functions and operators in the system's,
    // which is searched first when the path does not name it.
    plain(
        QStringLiteral("SELECT pg_catalog.set_config('search_path', COALESCE("
                       "pg_catalog.quote_ident(pg_catalog.current_schema()), ''), false)"));
    plain(QStringLiteral("BEGIN READ ONLY"));
    plain(QStringLiteral("SET TRANSACTION READ ONLY"));
}

}  // namespace velmora
