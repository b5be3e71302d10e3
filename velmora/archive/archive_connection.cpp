#include "archive/archive_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "record/backup_import.h"
#include "system/operator_failure.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

// The PostgreSQL advisory lock that stands for the archive's write lock; SQLite has its own.
constexpr qint64 postgresWriteLock = 0x76656c6d6f7261;

std::atomic<int> connections;

std::string text(const QString& s) {
    return s.toStdString();
}

bool isDiskFull(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // SQLITE_FULL, and PostgreSQL's disk_full.
    return code == QLatin1String("13") || code == QLatin1String("53100") ||
           error.text().contains(QLatin1String("No space left on device"));
}

// Write access as the system grants it, read-only mounts included.
bool writable(const QString& path) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

// The file as SQLite is to open it: by its absolute name, which never begins with "file:", so that
// nothing a person typed is taken for a URI ("file:team.sqlite?mode=memory", which this system's
// SQLite would read as one) or for ":memory:".
QString plainFileName(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// The file read as it lies: SQLite takes no lock and looks at no journal or WAL beside it, so it
// neither rolls anything back nor copies anything in, and makes no file beside it.
QString immutableUri(const QString& path) {
    return QStringLiteral("file:") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           QStringLiteral("?immutable=1");
}

// A rollback journal whose transaction began on an empty file: rolling it back leaves a file of
// no byte, as a creation of ours that was cut short does.
bool journalOfAnEmptyFile(const QString& journal) {
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(20);
    static const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    return header.size() == 20 && std::memcmp(header.constData(), magic, 8) == 0 &&
           header.mid(16, 4) == QByteArray(4, '\0');
}

// The first column of the first row of a statement, as text; empty for none or a failure.
std::string firstText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* column = sqlite3_column_text(statement, 0)) {
            value = reinterpret_cast<const char*>(column);
        }
    }
    sqlite3_finalize(statement);
    return value;
}

// Whether the file, read as it lies without its journal or WAL, is an archive of ours.
bool isArchiveAsItLies(const QString& path) {
    sqlite3* db = nullptr;
    bool ours = false;
    if (sqlite3_open_v2(immutableUri(path).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        // Its own table, not a view of that name that could run anything.
        ours = firstText(db, "SELECT type FROM sqlite_master WHERE name = 'archive_info'") ==
                   "table" &&
               firstText(db, "SELECT value FROM archive_info WHERE name = 'format'") ==
                   "velmora-archive";
    }
    sqlite3_close(db);
    return ours;
}

}  // namespace

ArchiveConnection::Registration::Registration(const QString& driver, QString connectionName)
    : name(std::move(connectionName)) {
    QSqlDatabase::addDatabase(driver, name);
}

ArchiveConnection::Registration::~Registration() {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

ArchiveConnection::ArchiveConnection(const ArchiveLocation& location, ArchiveAccess access)
    : location_(location),
      registration_(location.engine == ArchiveLocation::Engine::sqlite ? QStringLiteral("QSQLITE")
                                                                       : QStringLiteral("QPSQL"),
                    QStringLiteral("velmora-archive-%1").arg(++connections)) {
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        openSqlite(access);
    } else {
        openPostgres(access);
    }
}

void ArchiveConnection::openSqlite(ArchiveAccess access) {
    const QString& path = location_.sqliteFile;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!info.exists()) {
        if (access != ArchiveAccess::createWhenMissing) {
            throw OperatorFailure("没有找到试验记录档案：" + text(archiveName()));
        }
        if (!QDir().mkpath(folder)) {
            throw OperatorFailure("无法建立试验记录档案的文件夹：" +
                                  text(QDir::toNativeSeparators(folder)));
        }
    } else if (!info.isFile()) {
        // A FIFO would hold the open up for ever, and a device is no archive: refused unopened,
        // in the words of a backup file that is none.
        throw OperatorFailure(backupReadFailureText(
            fileSystemPath(path.toStdString()), make_error_code(BackupFileRefusal::notRegularFile)));
    }
    const bool hasWal = QFileInfo::exists(path + QStringLiteral("-wal"));
    const QString journal = path + QStringLiteral("-journal");
    const bool hasJournal = QFileInfo::exists(journal);
    // SQLite's first read rolls a journal back into its file, and the last connection copies a
    // WAL into its file: a file with either beside it is changed by being opened. Unless the file
    // as it lies is an archive of ours (or a creation cut short, which leaves a file of no byte),
    // it is refused without SQLite ever opening it so.
    if (info.exists() && info.size() > 0 && (hasWal || hasJournal) &&
        !(hasJournal && !hasWal && journalOfAnEmptyFile(journal)) && !isArchiveAsItLies(path)) {
        failNotAnArchive();
    }
    // Writing a WAL archive needs its folder too, for the journal beside it.
    const bool unwritable = info.exists() && (!writable(path) || !writable(folder));
    openedReadOnly_ = access == ArchiveAccess::readOnly || unwritable;
    QSqlDatabase db = database();
    db.setDatabaseName(plainFileName(path));
    // Two programs wait for each other's add instead of failing with "database is locked".
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000");
    if (openedReadOnly_) {
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        // Reading a WAL archive needs its shared-memory file beside it, which a folder that
        // cannot be written cannot take, and which a read-only connection would leave beside
        // another archive. Without a journal no program is writing the archive, so it is read as
        // it lies. A file of this program's own that could be written is read through its
        // journal, as another program may start writing it meanwhile.
        if (!hasWal && (unwritable || (access == ArchiveAccess::readOnly && !hasJournal))) {
            db.setDatabaseName(immutableUri(path));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        throw OperatorFailure("无法打开试验记录档案 " + text(archiveName()) + "：" +
                              text(db.lastError().text()));
    }
    // A file that is no database is refused by its name before anything else is asked of it.
    tableNames();
    // Measured after the first read, which rolls back a creation that was cut short: such a file
    // has no byte again.
    openedEmpty_ = QFileInfo(path).size() == 0;
    // Settings of this connection only: none of them writes to the file.
    plain(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Statement journals in memory: an add's many statements would otherwise each write a file.
    plain(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // A large archive's indexes are read again and again by every add: 32 MB of them kept.
    plain(QStringLiteral("PRAGMA cache_size = -32768"));
}

void ArchiveConnection::prepareForWriting() const {
    if (location_.engine == ArchiveLocation::Engine::sqlite && !openedReadOnly_) {
        plain(QStringLiteral("PRAGMA journal_mode = WAL"));
        plain(QStringLiteral("PRAGMA synchronous = FULL"));
        // Copied into the file only once the journal holds 64 MB: an add rewrites index pages
        // that the adds after it rewrite again, and each copy writes and syncs them once more.
        plain(QStringLiteral("PRAGMA wal_autocheckpoint = 16384"));
    }
}

bool ArchiveConnection::mayAdd() const {
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        return !openedReadOnly_;
    }
    return value(QStringLiteral("SELECT has_table_privilege('backups', 'INSERT')"
                                " AND has_table_privilege('records', 'INSERT')"
                                " AND has_table_privilege('backup_records', 'INSERT')"
                                " AND current_setting('transaction_read_only') = 'off'"))
        .toBool();
}

bool ArchiveConnection::connected() const {
    return lostReason_.isEmpty() && database().isOpen();
}

void ArchiveConnection::fail(const QSqlError& error) const {
    if (location_.engine == ArchiveLocation::Engine::postgresql) {
        // The server gives every error of its own a code; one without came from libpq, which
        // no longer reaches the server. Class 57P: the server is going down; 08: the connection
        // failed.
        const QString code = error.nativeErrorCode();
        if (code.isEmpty() || code.startsWith(QLatin1String("57P")) ||
            code.startsWith(QLatin1String("08")) || !database().isOpen()) {
            failLost(error.databaseText());
        }
    }
    if (isDiskFull(error)) {
        throw OperatorFailure("试验记录档案 " + text(archiveName()) +
                              " 所在的磁盘已满，档案没有改动（" + text(error.text()) + "）");
    }
    throw OperatorFailure("试验记录档案 " + text(archiveName()) + " 出错：" + text(error.text()));
}

void ArchiveConnection::requireConnected() const {
    if (!connected()) {
        failLost(QStringLiteral("连接已关闭"));
    }
}

void ArchiveConnection::failLost(const QString& reason) const {
    if (lostReason_.isEmpty()) {
        // libpq words a connection that ended without the server's word over several lines,
        // and Qt adds the error code, which there is none of, in brackets.
        QString told =
            serverShutdownReason_.isEmpty() ? reason.simplified() : serverShutdownReason_;
        if (told.endsWith(QLatin1String("()"))) {
            told = told.chopped(2).trimmed();
        }
        lostReason_ = told.isEmpty() ? QStringLiteral("连接已关闭") : told;
    }
    throw ArchiveConnectionLost("与试验记录档案 " + text(archiveName()) + " 的连接断开了：" +
                                text(lostReason_));
}

QSqlQuery ArchiveConnection::run(const QString& sql, const QVariantList& values) const {
    requireConnected();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        fail(query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        fail(query.lastError());
    }
    return query;
}

void ArchiveConnection::plain(const QString& sql) const {
    requireConnected();
    QSqlQuery query(database());
    if (!query.exec(sql)) {
        fail(query.lastError());
    }
}

QVariant ArchiveConnection::value(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = run(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

QStringList ArchiveConnection::tableNames() const {
    const QString sql = location_.engine == ArchiveLocation::Engine::sqlite
                            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                            : QStringLiteral(
                                  "SELECT table_name FROM information_schema.tables"
                                  " WHERE table_schema = current_schema()");
    QSqlQuery query(database());
    if (!query.exec(sql)) {
        // SQLITE_NOTADB: something else lies at the archive's path.
        if (query.lastError().nativeErrorCode() == QLatin1String("26")) {
            failNotAnArchive();
        }
        fail(query.lastError());
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    return names;
}

void ArchiveConnection::failNotAnArchive() const {
    throw OperatorFailure(text(archiveName()) + " 不是试验记录档案，不会改动它");
}

WriteTransaction::WriteTransaction(const ArchiveConnection& connection) : connection_(connection) {
    if (connection_.writing_) {
        throw OperatorFailure("试验记录档案正在写入：请等正在进行的添加或合并完成");
    }
    if (connection_.engine() == ArchiveLocation::Engine::sqlite) {
        // Takes the write lock at once: a deferred one could find the archive changed under it
        // and fail instead of waiting.
        connection_.plain(QStringLiteral("BEGIN IMMEDIATE"));
        connection_.writing_ = true;
        return;
    }
    connection_.plain(QStringLiteral("BEGIN"));
    connection_.writing_ = true;
    try {
        connection_.value(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {postgresWriteLock});
    } catch (...) {
        rollback();
        throw;
    }
}

WriteTransaction::~WriteTransaction() {
    if (!committed_) {
        rollback();
    }
}

void WriteTransaction::commit() {
    connection_.plain(QStringLiteral("COMMIT"));
    committed_ = true;
    connection_.writing_ = false;
}

void WriteTransaction::rollback() {
    connection_.writing_ = false;
    // A lost connection has rolled back by itself.
    if (connection_.connected()) {
        QSqlQuery(connection_.database()).exec(QStringLiteral("ROLLBACK"));
    }
}

}  // namespace velmora
