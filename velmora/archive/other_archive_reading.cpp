/*
 * Guards a merge's reads of another archive. SqliteReadingBound registers a progress handler that
 * checks the statement's deadline and the operator's cancel every thousand steps, and it
 * interrupts the statement when either one fires. Callers restart the deadline before each
 * statement, and they call requireWhole afterwards to turn an interruption into an exception.
 * requireOwnTables checks the catalog before any table is read.
 */
#include "archive/other_archive_reading.h"

#include <sqlite3.h>

#include "archive/archive.h"
#include "archive/archive_connection.h"
#include "archive/archive_waits.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// Virtual machine steps between two looks at the clock and the operator's cancel.
constexpr int stepsBetweenLooks = 1000;

// Every table a merge reads of another archive.
const QStringList readTables = {
    QStringLiteral("archive_info"),   QStringLiteral("backups"),
    QStringLiteral("backup_records"), QStringLiteral("records"),
    QStringLiteral("test_objects"),   QStringLiteral("number_claims"),
};

}  // namespace

SqliteReadingBound::SqliteReadingBound(sqlite3* db) : db_(db) {
    startStatement();
    // Registered after the deadline is set, so the handler's first call already has one to compare
    // against.
    sqlite3_progress_handler(db_, stepsBetweenLooks, &SqliteReadingBound::progress, this);
}

SqliteReadingBound::~SqliteReadingBound() {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void SqliteReadingBound::startStatement() {
    deadline_ = std::chrono::steady_clock::now() + archiveStatementLimit();
}

int SqliteReadingBound::progress(void* bound) {
    auto& self = *static_cast<SqliteReadingBound*>(bound);
    // startStatement never clears these flags, so after one interruption every later statement on
    // this connection is interrupted at its first look.
    if (self.expired_ || self.cancelled_) {
        return 1;
    }
    self.expired_ = std::chrono::steady_clock::now() > self.deadline_;
    // Cancel is asked only while time remains and a goOn_ is set, so an expiry is never reported
    // as a cancel.
    self.cancelled_ = !self.expired_ && self.goOn_ && !self.goOn_();
    return self.expired_ || self.cancelled_ ? 1 : 0;
}

void SqliteReadingBound::requireWhole(const QString& archiveName) const {
    if (cancelled_) {
        throw ArchiveAddCancelled();
    }
    if (expired_) {
        throw OperatorFailure("读取其他档案 " + archiveName.toStdString() + " 超过 " +
                              std::to_string(archiveStatementLimit().count()) +
                              " 秒仍未读完，真正的试验记录档案不会这样；合并已停止");
    }
}

void requireOwnTables(const ArchiveConnection& other) {
    // Named in the archive's own schema, where its tables are looked for.
    const QString sql = other.engine() == ArchiveLocation::Engine::sqlite
                            ? QStringLiteral(
                                  "SELECT name FROM main.sqlite_master WHERE name = ? AND NOT"
                                  " (type = 'table' AND upper(substr(ltrim(sql), 1, 13)) ="
                                  " 'CREATE TABLE ')")
                            : QStringLiteral(
                                  "SELECT c.relname FROM pg_catalog.pg_class c"
                                  " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                  " WHERE n.nspname = pg_catalog.current_schema() AND c.relname = ?"
                                  " AND (c.relkind <> 'r' OR c.relrowsecurity)");
    for (const QString& table : readTables) {
        // A returned row means the name exists as something other than a plain table: on SQLite a
        // view or a virtual table, and on PostgreSQL a non-ordinary relation or one with row
        // security.
        if (other.value(sql, {table}).isValid()) {
            throw OperatorFailure("其他档案 " + other.archiveName().toStdString() + " 中的 " +
                                  table.toStdString() +
                                  " 不是普通的数据表（是视图或其他对象），不会读取它；没有合并");
        }
    }
}

}  // namespace velmora
