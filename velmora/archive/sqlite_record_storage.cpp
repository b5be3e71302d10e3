// An add's records through SQLite's own interface, on the connection Qt opened: SQLite answers
// in this process, so a statement prepared once and run for each record costs little more than
// SQLite's own work, while Qt's layer would cost more than that.
#include <QSqlDriver>

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/record_storage.h"

namespace velmora {
namespace {

// Records between two reports of progress.
constexpr int progressStep = 256;

sqlite3* sqliteHandle(const ArchiveConnection& connection) {
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        connection.fail(QSqlError(QStringLiteral("Qt's SQLite driver gave no SQLite connection"),
                                  {}, QSqlError::ConnectionError));
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}

// One statement, prepared once and run again and again with new values.
class Statement {
  public:
    Statement(const ArchiveConnection& connection, sqlite3* db, const std::string& sql)
        : connection_(connection), db_(db) {
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_,
                               nullptr) != SQLITE_OK) {
            fail();
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, qint64 value) { sqlite3_bind_int64(statement_, index, value); }
    void bind(int index, const std::optional<qint64>& value) {
        if (value) {
            sqlite3_bind_int64(statement_, index, *value);
        } else {
            sqlite3_bind_null(statement_, index);
        }
    }
    // The bytes must stay as they are until the statement has run.
    void bind(int index, const QByteArray& bytes) {
        sqlite3_bind_blob(statement_, index, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_STATIC);
    }

    // Runs the statement with the values bound; the first column of the row it gives, if any.
    std::optional<qint64> run() {
        const int result = sqlite3_step(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            fail();
        }
        std::optional<qint64> first;
        if (result == SQLITE_ROW) {
            first = sqlite3_column_int64(statement_, 0);
        }
        // Ready for new values: a statement run and not reset takes none.
        sqlite3_reset(statement_);
        return first;
    }

  private:
    [[noreturn]] void fail() const {
        // The primary code, as Qt's driver gives it, tells a full disk from other failures.
        connection_.fail(QSqlError(QStringLiteral("SQLite"), QString::fromUtf8(sqlite3_errmsg(db_)),
                                   QSqlError::StatementError,
                                   QString::number(sqlite3_errcode(db_) & 0xff)));
    }

    const ArchiveConnection& connection_;
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The links of a backup's list to its records, written as many rows to a statement: a statement
// run costs SQLite about as much again as the row it writes.
class LinkRows {
  public:
    LinkRows(const ArchiveConnection& connection, sqlite3* db, qint64 backupId)
        : connection_(connection), db_(db), backupId_(backupId), full_(connection, db, sql(rows)) {
        full_.bind(1, backupId_);
    }

    void add(qint64 position, qint64 recordId) {
        pending_.push_back({position, recordId});
        if (pending_.size() == rows) {
            write(full_);
        }
    }
    void finish() {
        if (!pending_.empty()) {
            Statement rest(connection_, db_, sql(pending_.size()));
            rest.bind(1, backupId_);
            write(rest);
        }
    }

  private:
    static constexpr std::size_t rows = 64;

    static std::string sql(std::size_t count) {
        std::string text = "INSERT INTO backup_records (backup_id, position, record_id) VALUES";
        for (std::size_t row = 0; row < count; ++row) {
            text += row == 0 ? " (?1, ?, ?)" : ", (?1, ?, ?)";
        }
        return text;
    }
    void write(Statement& statement) {
        int index = 2;
        for (const auto& [position, recordId] : pending_) {
            statement.bind(index++, position);
            statement.bind(index++, recordId);
        }
        statement.run();
        pending_.clear();
    }

    const ArchiveConnection& connection_;
    sqlite3* db_;
    qint64 backupId_;
    Statement full_;
    std::vector<std::pair<qint64, qint64>> pending_;
};

}  // namespace

int storeBackupRecordsInSqlite(const ArchiveConnection& connection, qint64 backupId,
                               qint64 firstFreeId, bool withObjects,
                               const std::vector<IncomingRecord>& records,
                               const StoredProgress& progress) {
    sqlite3* db = sqliteHandle(connection);
    // A record the archive holds already is left alone and its id looked up.
    std::string insertSql = std::string("INSERT INTO records (first_backup_id, id, raw, ") +
                            typedColumns + (withObjects ? ", object_id" : "") + ") VALUES (?, ?, ?";
    for (std::size_t c = 0; c < typedColumnCount; ++c) {
        insertSql += ", ?";
    }
    if (withObjects) {
        // The number parts are the second and third typed values, parameters 5 and 6.
        insertSql +=
            ", " + claimingObject(QStringLiteral("?5"), QStringLiteral("?6")).toStdString();
    }
    insertSql += ") ON CONFLICT (raw) DO NOTHING";
    Statement insert(connection, db, insertSql);
    Statement held(connection, db, "SELECT id FROM records WHERE raw = ?");
    LinkRows links(connection, db, backupId);
    // Values keep their binding from one run to the next.
    insert.bind(1, backupId);
    qint64 nextId = firstFreeId;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const IncomingRecord& record = records[i];
        insert.bind(2, nextId);
        insert.bind(3, record.raw);
        const auto values = typedValues(record.fields);
        for (std::size_t c = 0; c < values.size(); ++c) {
            insert.bind(static_cast<int>(4 + c), values[c]);
        }
        insert.run();
        // A record held already, or listed before in this file, is found by its unique key.
        qint64 id = nextId;
        if (sqlite3_changes(db) == 1) {
            ++nextId;
        } else {
            held.bind(1, record.raw);
            id = held.run().value_or(0);
        }
        links.add(static_cast<qint64>(i + 1), id);
        if (progress && (i + 1) % progressStep == 0) {
            progress(static_cast<int>(i + 1));
        }
    }
    links.finish();
    return static_cast<int>(nextId - firstFreeId);
}

}  // namespace velmora
