// An add's records through libpq, on the connection Qt opened: every statement is a round trip
// to the server, so the records of a stretch of the list go as arrays, one statement for the
// new records and one for the links, and the server does the rest.
#include <QSet>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string>

#include "archive/record_storage.h"

namespace velmora {
namespace {

// List positions per pair of statements: a few round trips per backup, and progress between.
constexpr std::size_t stretch = 1024;

// The arrays of a stretch's new records: id, raw and the typed values.
constexpr std::size_t recordArrays = 2 + typedColumnCount;

// The records of a stretch, each with the id it gets if new; one the archive holds already is
// left alone by the unique index on raw, without a join that could read the whole table.
std::string insertRecordsSql(bool withObjects) {
    std::string sql = std::string("INSERT INTO records (first_backup_id, id, raw, ") +
                      typedColumns + (withObjects ? ", object_id" : "") + ") SELECT $1, n.*";
    if (withObjects) {
        // The number parts are the second and third typed values.
        sql += ", " + claimingObject(QStringLiteral("n.c3"), QStringLiteral("n.c4")).toStdString();
    }
    sql += " FROM unnest($2::bigint[], $3::bytea[]";
    for (std::size_t c = 0; c < typedColumnCount; ++c) {
        sql += ", $" + std::to_string(4 + c) + "::bigint[]";
    }
    sql += ") AS n (c0";
    for (std::size_t c = 1; c < recordArrays; ++c) {
        sql += ", c" + std::to_string(c);
    }
    return sql + ") ON CONFLICT (raw) DO NOTHING";
}

// Each position's record found by the unique index, one look-up a position.
constexpr const char* insertLinks =
    "INSERT INTO backup_records (backup_id, position, record_id)"
    " SELECT $1, $2 + l.listed - 1, (SELECT r.id FROM records r WHERE r.raw = l.raw)"
    " FROM unnest($3::bytea[]) WITH ORDINALITY AS l (raw, listed)";

PGconn* postgresHandle(const ArchiveConnection& connection) {
    const QVariant handle = connection.database().driver()->handle();
    // Qt names the type by libpq's typedef or by the struct behind it, as its version has it.
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)) {
        connection.fail(QSqlError(QStringLiteral("Qt's PostgreSQL driver gave no connection"), {},
                                  QSqlError::ConnectionError));
    }
    return *static_cast<PGconn* const*>(handle.constData());
}

// An array value in PostgreSQL's text form, element by element.
class ArrayText {
  public:
    void add(qint64 value) {
        separate();
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        text_.append(digits.data(), end);
    }
    void add(const std::optional<qint64>& value) {
        if (value) {
            add(*value);
        } else {
            separate();
            text_ += "NULL";
        }
    }
    // Bytes in bytea's hex form; the array's own escape doubles its backslash.
    void add(const QByteArray& bytes) {
        separate();
        text_ += "\\\\x";
        text_ += bytes.toHex().toStdString();
    }

    bool empty() const { return text_.size() == 1; }
    // The whole value; nothing more is added after.
    const char* finish() {
        text_ += '}';
        return text_.c_str();
    }

  private:
    void separate() {
        if (text_.size() > 1) {
            text_ += ',';
        }
    }

    std::string text_ = "{";
};

// Runs one statement with values in text form; the number of rows it wrote.
qint64 run(const ArchiveConnection& connection, PGconn* server, const std::string& sql,
           const std::vector<const char*>& values) {
    const ServerSilenceWatch::Statement watched(connection.silenceWatch());
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(server, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                     nullptr, nullptr, 0),
        &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        connection.fail(QSqlError(
            QStringLiteral("PostgreSQL"),
            QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(server))
                .trimmed(),
            QSqlError::StatementError, QString::fromLatin1(state != nullptr ? state : "")));
    }
    return std::stoll(PQcmdTuples(result.get()));
}

std::string number(qint64 value) {
    return std::to_string(value);
}

}  // namespace

int storeBackupRecordsInPostgres(const ArchiveConnection& connection, qint64 backupId,
                                 qint64 firstFreeId, bool withObjects,
                                 const std::vector<IncomingRecord>& records,
                                 const StoredProgress& progress) {
    PGconn* server = postgresHandle(connection);
    const std::string insertRecords = insertRecordsSql(withObjects);
    const std::string backup = number(backupId);
    QSet<QByteArray> sent;
    sent.reserve(static_cast<qsizetype>(records.size()));
    qint64 nextId = firstFreeId;
    int newRecords = 0;
    for (std::size_t first = 0; first < records.size(); first += stretch) {
        const std::size_t end = std::min(records.size(), first + stretch);
        std::array<ArrayText, recordArrays> columns;
        ArrayText links;
        for (std::size_t i = first; i < end; ++i) {
            const IncomingRecord& record = records[i];
            links.add(record.raw);
            if (sent.contains(record.raw)) {
                continue;
            }
            sent.insert(record.raw);
            columns[0].add(nextId++);
            columns[1].add(record.raw);
            const auto values = typedValues(record.fields);
            for (std::size_t c = 0; c < values.size(); ++c) {
                columns[2 + c].add(values[c]);
            }
        }
        if (!columns[0].empty()) {
            std::vector<const char*> values = {backup.c_str()};
            for (ArrayText& column : columns) {
                values.push_back(column.finish());
            }
            newRecords += static_cast<int>(run(connection, server, insertRecords, values));
        }
        const std::string position = number(static_cast<qint64>(first + 1));
        run(connection, server, insertLinks, {backup.c_str(), position.c_str(), links.finish()});
        if (progress) {
            progress(static_cast<int>(end));
        }
    }
    return newRecords;
}

}  // namespace velmora
