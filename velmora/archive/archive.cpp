#include "archive/archive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include "archive/archive_failure.h"
#include "archive/archive_schema.h"
#include "record/backup_import.h"

namespace velmora {
namespace {

const QString formatName = QStringLiteral("velmora-archive");
// The PostgreSQL advisory lock that stands for the archive's write lock; SQLite has its own.
constexpr qint64 postgresWriteLock = 0x76656c6d6f7261;
// Records per statement: well below the bound values either engine takes in one statement.
// Records whose progress is told at once.
constexpr int progressStep = 256;

std::string text(const QString& s) {
    return s.toStdString();
}

bool isDiskFull(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // SQLITE_FULL, and PostgreSQL's disk_full.
    return code == QLatin1String("13") || code == QLatin1String("53100") ||
           error.text().contains(QLatin1String("No space left on device"));
}

QString currentUserName() {
#ifdef Q_OS_UNIX
    if (const passwd* user = getpwuid(geteuid())) {
        return QString::fromLocal8Bit(user->pw_name);
    }
    return QString::number(geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// Write access as the system grants it, read-only mounts included.
bool writable(const QString& path) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

QString placeholders(int rows, int columns) {
    QString row = QStringLiteral("(?");
    for (int c = 1; c < columns; ++c) {
        row += QStringLiteral(",?");
    }
    row += QLatin1Char(')');
    QString all = row;
    for (int r = 1; r < rows; ++r) {
        all += QLatin1Char(',') + row;
    }
    return all;
}

QVariant nullableInt(const std::optional<int>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

// A backup file as read once: its hash and size from all of it, and the start that the
// import's scan takes.
struct BackupContent {
    QString name;
    qint64 size = 0;
    QString sha256;
    std::vector<std::uint8_t> bytes;
};

BackupContent readBackup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ArchiveFailure("无法读取备份文件 " + text(QDir::toNativeSeparators(path)) + "：" +
                             text(file.errorString()));
    }
    BackupContent content;
    content.name = QFileInfo(path).fileName();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char chunk[65536];
    qint64 got;
    while ((got = file.read(chunk, sizeof chunk)) > 0) {
        hash.addData(QByteArrayView(chunk, got));
        const auto wanted =
            std::min<qint64>(got, static_cast<qint64>(readLimit - content.bytes.size()));
        content.bytes.insert(content.bytes.end(), chunk, chunk + wanted);
        content.size += got;
    }
    if (got < 0) {
        throw ArchiveFailure("无法读取备份文件 " + text(QDir::toNativeSeparators(path)) + "：" +
                             text(file.errorString()));
    }
    appendEndOfFileByte(content.bytes);
    content.sha256 = QString::fromLatin1(hash.result().toHex());
    return content;
}

// The 40 bytes of listed record `index` as they were read; a record that the file's end cut
// inside its last, never-read bytes is completed with the zeros the scan read there.
QByteArray rawRecord(const std::vector<std::uint8_t>& buffer, std::size_t index) {
    const std::size_t offset = index * recordSize;
    const std::size_t available = std::min(recordSize, buffer.size() - offset);
    QByteArray raw(reinterpret_cast<const char*>(buffer.data() + offset),
                   static_cast<qsizetype>(available));
    raw.append(static_cast<qsizetype>(recordSize - available), '\0');
    return raw;
}

std::string stoppedAtText(const ScanOutcome& scan) {
    const std::size_t number = scan.listed + 1;
    const char* why = scan.failure->kind == DecodeFailure::Kind::pastBuffer
                          ? "文件在这条记录中间结束"
                          : "有数值超出它的栏宽";
    return "备份文件在第 " + std::to_string(number) + " 条记录（字节偏移 " +
           std::to_string(scan.listed * recordSize) + "）处损坏：" + why + "；只存入了它之前的 " +
           std::to_string(scan.listed) + " 条记录";
}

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

QString orderOf(const RecordOrder& order) {
    QStringList columns;
    switch (order.key) {
        case RecordOrderKey::number:
            columns = {"r.number_part1", "r.number_part2"};
            break;
        case RecordOrderKey::time:
            columns = {"r.test_time"};
            break;
        case RecordOrderKey::mode:
            columns = {"r.mode"};
            break;
        case RecordOrderKey::outcome:
            columns = {"r.outcome"};
            break;
        case RecordOrderKey::frequency:
            columns = {"r.frequency"};
            break;
        case RecordOrderKey::lvOutput:
            columns = {"r.lv_output"};
            break;
        case RecordOrderKey::testVoltage:
            columns = {"r.test_voltage"};
            break;
        case RecordOrderKey::lvCurrent:
            columns = {"r.lv_current"};
            break;
        case RecordOrderKey::holdTime:
            columns = {"r.hold_seconds"};
            break;
        case RecordOrderKey::inductance:
            columns = {"r.inductance"};
            break;
        case RecordOrderKey::capacitance:
            columns = {"r.capacitance"};
            break;
        case RecordOrderKey::backup:
            columns = {"r.first_backup_id"};
            break;
    }
    columns << QStringLiteral("r.id");
    const QString direction = order.descending ? QStringLiteral(" DESC") : QString();
    return QStringLiteral(" ORDER BY ") + columns.join(direction + QStringLiteral(", ")) +
           direction;
}

}  // namespace

// One connection of its own, and its statements, failing with the operator's message.
class Archive::Connection {
  public:
    Connection(const QString& driver, QString archive)
        : name_(QStringLiteral("velmora-archive-%1").arg(++counter)), archive_(std::move(archive)) {
        QSqlDatabase::addDatabase(driver, name_);
    }
    ~Connection() {
        {
            QSqlDatabase db = database();
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    [[noreturn]] void fail(const QSqlError& error) const {
        if (isDiskFull(error)) {
            throw ArchiveFailure("试验记录档案 " + text(archive_) +
                                 " 所在的磁盘已满，档案没有改动（" + text(error.text()) + "）");
        }
        throw ArchiveFailure("试验记录档案 " + text(archive_) + " 出错：" + text(error.text()));
    }

    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const {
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

    void plain(const QString& sql) const {
        QSqlQuery query(database());
        if (!query.exec(sql)) {
            fail(query.lastError());
        }
    }

    QVariant value(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery query = run(sql, values);
        return query.next() ? query.value(0) : QVariant();
    }

  private:
    static inline std::atomic<int> counter;
    QString name_;
    QString archive_;
};

namespace {

// The archive's write lock and transaction; rolled back unless committed.
class WriteTransaction {
  public:
    WriteTransaction(const Archive::Connection& connection, ArchiveLocation::Engine engine)
        : connection_(connection) {
        if (engine == ArchiveLocation::Engine::sqlite) {
            // Takes the write lock at once: a deferred one could find the archive changed
            // under it and fail instead of waiting.
            connection_.plain(QStringLiteral("BEGIN IMMEDIATE"));
            return;
        }
        connection_.plain(QStringLiteral("BEGIN"));
        try {
            connection_.value(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                              {postgresWriteLock});
        } catch (...) {
            rollback();
            throw;
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction() {
        if (!committed_) {
            rollback();
        }
    }
    void commit() {
        connection_.plain(QStringLiteral("COMMIT"));
        committed_ = true;
    }

  private:
    // A lost connection has rolled back by itself.
    void rollback() { QSqlQuery(connection_.database()).exec(QStringLiteral("ROLLBACK")); }

    const Archive::Connection& connection_;
    bool committed_ = false;
};

// Rows per statement of an add. Binding a value costs Qt and SQLite a search through the
// statement's values, so SQLite, answering in the same process, is quickest with statements of
// some dozens of rows; PostgreSQL gets longer ones, as every statement is a round trip.
int rowsPerStatement(ArchiveLocation::Engine engine) {
    return engine == ArchiveLocation::Engine::sqlite ? 64 : 256;
}

// A statement that ends in rows of placeholders, prepared once for each number of rows.
class PreparedRows {
  public:
    PreparedRows(const Archive::Connection& connection, QString head, int columns,
                 QString tail = {})
        : connection_(connection),
          head_(std::move(head)),
          tail_(std::move(tail)),
          columns_(columns) {}

    QSqlQuery& run(int rows, const QVariantList& values) {
        auto prepared = queries_.find(rows);
        if (prepared == queries_.end()) {
            prepared = queries_.emplace(rows, QSqlQuery(connection_.database())).first;
            prepared->second.setForwardOnly(true);
            // One row of several columns, or an IN list of one column.
            const QString values =
                columns_ == 1 ? placeholders(1, rows) : placeholders(rows, columns_);
            if (!prepared->second.prepare(head_ + values + tail_)) {
                connection_.fail(prepared->second.lastError());
            }
        }
        QSqlQuery& query = prepared->second;
        for (qsizetype i = 0; i < values.size(); ++i) {
            query.bindValue(static_cast<int>(i), values[i]);
        }
        if (!query.exec()) {
            connection_.fail(query.lastError());
        }
        return query;
    }

  private:
    const Archive::Connection& connection_;
    QString head_;
    QString tail_;
    int columns_;
    std::map<int, QSqlQuery> queries_;
};

// Rows inserted a statement at a time; what a statement returns goes to `returned`.
class RowBatch {
  public:
    RowBatch(const Archive::Connection& connection, const QString& head, int columns,
             int rowsPerStatement, const QString& tail = {},
             std::function<void(QSqlQuery&)> returned = {})
        : statement_(connection, head, columns, tail),
          rowsPerStatement_(rowsPerStatement),
          returned_(std::move(returned)) {}

    void add(const QVariantList& row) {
        values_ << row;
        if (++rows_ == rowsPerStatement_) {
            flush();
        }
    }
    void flush() {
        if (rows_ == 0) {
            return;
        }
        QSqlQuery& query = statement_.run(rows_, values_);
        if (returned_) {
            returned_(query);
        }
        query.finish();
        values_.clear();
        rows_ = 0;
    }

  private:
    PreparedRows statement_;
    int rowsPerStatement_;
    std::function<void(QSqlQuery&)> returned_;
    QVariantList values_;
    int rows_ = 0;
};

}  // namespace

std::vector<QString> backupFilesIn(const QString& fileOrFolder) {
    if (!QFileInfo(fileOrFolder).isDir()) {
        return {fileOrFolder};
    }
    std::vector<QString> files;
    QDirIterator found(fileOrFolder, {QStringLiteral("*.rcp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        files.push_back(found.next());
    }
    std::sort(files.begin(), files.end());
    return files;
}

Archive::Archive(const ArchiveLocation& location, Access access) : location_(location) {
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        openSqlite(access);
    } else {
        openPostgres();
    }
}

Archive::~Archive() = default;

void Archive::openSqlite(Access access) {
    const QString& path = location_.sqliteFile;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!info.exists()) {
        if (access == Access::existingOnly) {
            throw ArchiveFailure("没有找到试验记录档案：" + text(location_.describe()));
        }
        if (!QDir().mkpath(folder)) {
            throw ArchiveFailure("无法建立试验记录档案的文件夹：" +
                                 text(QDir::toNativeSeparators(folder)));
        }
    }
    // Writing a WAL archive needs its folder too, for the journal beside it.
    readOnly_ = info.exists() && (!writable(path) || !writable(folder));
    connection_ = std::make_unique<Connection>(QStringLiteral("QSQLITE"), location_.describe());
    QSqlDatabase db = connection_->database();
    db.setDatabaseName(path);
    // Two programs wait for each other's add instead of failing with "database is locked".
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000");
    if (readOnly_) {
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        // Reading a WAL archive needs its shared-memory file beside it, which a folder that
        // cannot be written cannot take. Without a journal no program is writing the archive,
        // so it is read as it lies.
        if (!QFileInfo::exists(path + QStringLiteral("-wal"))) {
            db.setDatabaseName(QStringLiteral("file:") +
                               QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                               QStringLiteral("?immutable=1"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        throw ArchiveFailure("无法打开试验记录档案 " + text(location_.describe()) + "：" +
                             text(db.lastError().text()));
    }
    if (!readOnly_) {
        // Only once the file is known to be an archive, or empty, is anything written to it.
        tableNames();
        connection_->plain(QStringLiteral("PRAGMA journal_mode = WAL"));
        connection_->plain(QStringLiteral("PRAGMA synchronous = FULL"));
    }
    connection_->plain(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Statement journals in memory: an add's many statements would otherwise each write a file.
    connection_->plain(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // A large archive's indexes are read again and again by every add: 32 MB of them kept.
    connection_->plain(QStringLiteral("PRAGMA cache_size = -32768"));
    verifyOrCreate();
}

void Archive::openPostgres() {
    const PostgresArchive& server = location_.postgres;
    connection_ = std::make_unique<Connection>(QStringLiteral("QPSQL"), location_.describe());
    QSqlDatabase db = connection_->database();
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
        throw ArchiveFailure("无法连接试验记录档案 " + text(location_.describe()) + "：" +
                             text(db.lastError().text().trimmed()));
    }
    verifyOrCreate();
    readOnly_ =
        !connection_
             ->value(QStringLiteral("SELECT has_table_privilege('backups', 'INSERT')"
                                    " AND has_table_privilege('records', 'INSERT')"
                                    " AND has_table_privilege('backup_records', 'INSERT')"
                                    " AND current_setting('transaction_read_only') = 'off'"))
             .toBool();
}

// The tables there are; a file that is no database at all is refused here, before any write.
QStringList Archive::tableNames() const {
    const QString sql = location_.engine == ArchiveLocation::Engine::sqlite
                            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                            : QStringLiteral(
                                  "SELECT table_name FROM information_schema.tables"
                                  " WHERE table_schema = current_schema()");
    QSqlQuery query(connection_->database());
    if (!query.exec(sql)) {
        // SQLITE_NOTADB: something else lies at the archive's path.
        if (query.lastError().nativeErrorCode() == QLatin1String("26")) {
            throw ArchiveFailure(text(location_.describe()) + " 不是试验记录档案，不会改动它");
        }
        connection_->fail(query.lastError());
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    return names;
}

void Archive::verifyOrCreate() {
    const QStringList names = tableNames();
    if (names.isEmpty()) {
        createSchema();
        return;
    }
    const std::string foreign = text(location_.describe()) + " 不是试验记录档案，不会改动它";
    if (!names.contains(QStringLiteral("archive_info"))) {
        throw ArchiveFailure(foreign);
    }
    QSqlQuery info = connection_->run(QStringLiteral("SELECT name, value FROM archive_info"));
    QString format;
    int version = 0;
    while (info.next()) {
        if (info.value(0).toString() == QLatin1String("format")) {
            format = info.value(1).toString();
        } else if (info.value(0).toString() == QLatin1String("schema_version")) {
            version = info.value(1).toString().toInt();
        }
    }
    if (format != formatName || version < 1) {
        throw ArchiveFailure(foreign);
    }
    if (version > archiveSchemaVersion) {
        throw ArchiveFailure("试验记录档案 " + text(location_.describe()) + " 的版本是 " +
                             std::to_string(version) + "，比本程序认识的版本 " +
                             std::to_string(archiveSchemaVersion) +
                             " 新；请使用较新的 Velmora。档案没有改动");
    }
}

void Archive::createSchema() {
    if (readOnly_) {
        throw ArchiveFailure("试验记录档案 " + text(location_.describe()) +
                             " 是空的，而且是只读的，无法建立档案");
    }
    {
        WriteTransaction transaction(*connection_, location_.engine);
        // Another program may have made it meanwhile: then it is checked as any archive.
        if (tableNames().isEmpty()) {
            const QStringList statements =
                QString::fromUtf8(archiveSchemaSql).split(QStringLiteral(";\n"));
            for (const QString& statement : statements) {
                QString sql;
                for (const QString& line : statement.split(QLatin1Char('\n'))) {
                    if (!line.trimmed().startsWith(QLatin1String("--"))) {
                        sql += line + QLatin1Char('\n');
                    }
                }
                if (!sql.trimmed().isEmpty()) {
                    connection_->plain(sql);
                }
            }
            connection_->run(
                QStringLiteral("INSERT INTO archive_info (name, value) VALUES (?, ?), (?, ?)"),
                {QStringLiteral("format"), formatName, QStringLiteral("schema_version"),
                 QString::number(archiveSchemaVersion)});
        }
        transaction.commit();
    }
    verifyOrCreate();
}

bool Archive::knowsBackup(const QString& sha256) const {
    return connection_->value(QStringLiteral("SELECT id FROM backups WHERE sha256 = ?"), {sha256})
        .isValid();
}

void Archive::requireWritable() const {
    if (readOnly_) {
        throw ArchiveFailure("试验记录档案 " + text(location_.describe()) +
                             " 是只读的：可以查找，不能添加");
    }
}

AddOutcome Archive::addBackupFile(const QString& file, const AddProgress& progress) {
    requireWritable();
    const BackupContent content = readBackup(file);
    AddOutcome outcome;
    if (knowsBackup(content.sha256)) {
        outcome.alreadyAdded = true;
        return outcome;
    }
    CounterOnlyView view;
    const ScanOutcome scan = scanRecords(content.bytes, scanTable_, view);
    if (scan.end == ScanOutcome::End::undecodable) {
        outcome.stoppedAt = stoppedAtText(scan);
    }
    outcome.moreRecordsIgnored = scan.moreRecordsIgnored;
    const int listed = static_cast<int>(scan.listed);

    WriteTransaction transaction(*connection_, location_.engine);
    // The same file may have been added by another program while this one waited for the lock.
    if (knowsBackup(content.sha256)) {
        transaction.commit();
        outcome.alreadyAdded = true;
        return outcome;
    }
    const qint64 backupId =
        connection_->value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM backups"))
            .toLongLong();
    qint64 nextRecordId =
        connection_->value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM records"))
            .toLongLong();
    connection_->run(
        QStringLiteral("INSERT INTO backups (id, name, size, sha256, added_at, added_by,"
                       " new_records, known_records) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
        {backupId, content.name, content.size, content.sha256,
         QDateTime::currentDateTimeUtc().toString(Qt::ISODate), currentUserName()});

    std::vector<QByteArray> raws;
    raws.reserve(static_cast<std::size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        raws.push_back(rawRecord(content.bytes, static_cast<std::size_t>(i)));
    }
    const int rows = rowsPerStatement(location_.engine);
    // Every record of the file once, with the id it has or is given.
    QHash<QByteArray, qint64> ids;
    std::vector<qint64> recordIds(static_cast<std::size_t>(listed));
    QSet<qint64> added;
    {
        // A record the archive holds already is left alone; RETURNING tells the new ones.
        RowBatch newRecords(
            *connection_,
            QStringLiteral("INSERT INTO records (id, raw, first_backup_id, test_time,"
                           " number_part1, number_part2, mode, outcome, frequency,"
                           " lv_output, test_voltage, lv_current, inductance,"
                           " capacitance, hold_seconds) VALUES "),
            15, rows, QStringLiteral(" ON CONFLICT (raw) DO NOTHING RETURNING id"),
            [&added](QSqlQuery& inserted) {
                while (inserted.next()) {
                    added.insert(inserted.value(0).toLongLong());
                }
            });
        for (int i = 0; i < listed; ++i) {
            const QByteArray raw = rawRecord(content.bytes, static_cast<std::size_t>(i));
            auto known = ids.constFind(raw);
            if (known == ids.constEnd()) {
                known = ids.insert(raw, nextRecordId++);
                const TypedFields f = typedFields(scanTable_.row(i));
                newRecords.add({*known, raw, backupId, f.testTime, f.numberPart1, f.numberPart2,
                                f.mode, nullableInt(f.outcome), f.frequency, f.lvOutput,
                                f.testVoltage, f.lvCurrent, f.inductance, f.capacitance,
                                f.holdSeconds});
            }
            recordIds[static_cast<std::size_t>(i)] = *known;
            if (progress && (i + 1) % progressStep == 0 && !progress(i + 1, listed)) {
                throw ArchiveAddCancelled();
            }
        }
        newRecords.flush();
    }
    // The records that were there already keep the ids they have.
    QHash<qint64, qint64> heldIds;
    {
        std::vector<QByteArray> held;
        for (auto record = ids.constBegin(); record != ids.constEnd(); ++record) {
            if (!added.contains(record.value())) {
                held.push_back(record.key());
            }
        }
        PreparedRows lookup(*connection_,
                            QStringLiteral("SELECT id, raw FROM records WHERE raw IN "), 1);
        for (std::size_t first = 0; first < held.size(); first += static_cast<std::size_t>(rows)) {
            const std::size_t count = std::min(held.size() - first, static_cast<std::size_t>(rows));
            QVariantList values;
            for (std::size_t i = first; i < first + count; ++i) {
                values << held[i];
            }
            QSqlQuery& found = lookup.run(static_cast<int>(count), values);
            while (found.next()) {
                heldIds.insert(ids.value(found.value(1).toByteArray()),
                               found.value(0).toLongLong());
            }
            found.finish();
        }
    }
    {
        RowBatch links(
            *connection_,
            QStringLiteral("INSERT INTO backup_records (backup_id, position, record_id) VALUES "),
            3, rows);
        for (int i = 0; i < listed; ++i) {
            const qint64 id = recordIds[static_cast<std::size_t>(i)];
            links.add({backupId, i + 1, heldIds.value(id, id)});
        }
        links.flush();
    }
    outcome.newRecords = static_cast<int>(added.size());
    outcome.knownRecords = listed - outcome.newRecords;
    if (progress && !progress(listed, listed)) {
        throw ArchiveAddCancelled();
    }
    connection_->run(
        QStringLiteral("UPDATE backups SET new_records = ?, known_records = ? WHERE id = ?"),
        {outcome.newRecords, outcome.knownRecords, backupId});
    transaction.commit();
    return outcome;
}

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

ArchiveCheck Archive::check() {
    ArchiveCheck result;
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        QSqlQuery integrity = connection_->run(QStringLiteral("PRAGMA integrity_check"));
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            if (line != QLatin1String("ok")) {
                result.problems << line;
            }
        }
    }
    result.schemaVersion =
        connection_
            ->value(QStringLiteral("SELECT value FROM archive_info WHERE name = 'schema_version'"))
            .toString()
            .toInt();
    const auto count = [this](const char* sql) {
        return connection_->value(QString::fromLatin1(sql)).toLongLong();
    };
    result.backups = count("SELECT COUNT(*) FROM backups");
    result.records = count("SELECT COUNT(*) FROM records");
    result.links = count("SELECT COUNT(*) FROM backup_records");
    struct Rule {
        const char* sql;
        const char* problem;
    };
    const Rule rules[] = {
        {"SELECT COUNT(*) FROM backups b WHERE b.new_records + b.known_records <>"
         " (SELECT COUNT(*) FROM backup_records l WHERE l.backup_id = b.id)",
         "backups whose record counts differ from their links"},
        {"SELECT COUNT(*) FROM records WHERE length(raw) <> 40",
         "records whose raw bytes are not 40"},
        {"SELECT COUNT(*) FROM records r WHERE NOT EXISTS"
         " (SELECT 1 FROM backup_records l WHERE l.record_id = r.id)",
         "records that no backup holds"},
        {"SELECT COUNT(*) FROM backup_records l WHERE NOT EXISTS"
         " (SELECT 1 FROM records r WHERE r.id = l.record_id)",
         "links to records that are missing"},
        {"SELECT COUNT(*) FROM records r WHERE NOT EXISTS"
         " (SELECT 1 FROM backups b WHERE b.id = r.first_backup_id)",
         "records whose first backup is missing"},
    };
    for (const Rule& rule : rules) {
        if (const qint64 n = count(rule.sql); n != 0) {
            result.problems << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(rule.problem));
        }
    }
    if (const qint64 added = count("SELECT COALESCE(SUM(new_records), 0) FROM backups");
        added != result.records) {
        result.problems << QStringLiteral(
                               "the backups brought %1 new records, the archive holds %2")
                               .arg(added)
                               .arg(result.records);
    }
    return result;
}

}  // namespace velmora
