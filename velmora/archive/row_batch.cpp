/*
 * Builds multi-row statements from a fixed head and tail around generated placeholders, preparing
 * one query per row count and keeping it for reuse. RowBatch collects rows and sends them through
 * that cache each time the set count is reached, and flush() sends a shorter remainder through a
 * query prepared for that size. Values bind by position, so each row's values must come in column
 * order.
 */
#include "archive/row_batch.h"

namespace velmora {
namespace {

// placeholders(2, 3) gives "(?,?,?),(?,?,?)".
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

}  // namespace

PreparedRows::PreparedRows(const ArchiveConnection& connection, QString head, int columns,
                           QString tail)
    : connection_(connection), head_(std::move(head)), tail_(std::move(tail)), columns_(columns) {}

QSqlQuery& PreparedRows::run(int rows, const QVariantList& values) {
    auto prepared = queries_.find(rows);
    if (prepared == queries_.end()) {
        prepared = queries_.emplace(rows, QSqlQuery(connection_.database())).first;
        prepared->second.setForwardOnly(true);
        // With one column the rows become a single group, so three rows give "(?,?,?)" for an IN
        // list rather than "(?),(?),(?)".
        const QString list = columns_ == 1 ? placeholders(1, rows) : placeholders(rows, columns_);
        if (!prepared->second.prepare(head_ + list + tail_)) {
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

RowBatch::RowBatch(const ArchiveConnection& connection, const QString& head, int columns,
                   int rowsPerStatement, const QString& tail,
                   std::function<void(QSqlQuery&)> returned)
    : statement_(connection, head, columns, tail),
      rowsPerStatement_(rowsPerStatement),
      returned_(std::move(returned)) {}

void RowBatch::add(const QVariantList& row) {
    values_ << row;
    if (++rows_ == rowsPerStatement_) {
        flush();
    }
}

void RowBatch::flush() {
    if (rows_ == 0) {
        return;
    }
    QSqlQuery& query = statement_.run(rows_, values_);
    if (returned_) {
        returned_(query);
    }
    // The same prepared query serves the next batch of this size, so its result is released before
    // the batch is cleared.
    query.finish();
    values_.clear();
    rows_ = 0;
}

}  // namespace velmora
