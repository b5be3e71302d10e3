#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>

#include "archive/archive_connection.h"

namespace velmora {

// A statement that ends in rows of placeholders, prepared once for each number of rows.
class PreparedRows {
  public:
    // columns == 1 makes an IN list of one column: "(?,?,…)".
    PreparedRows(const ArchiveConnection& connection, QString head, int columns, QString tail = {});

    QSqlQuery& run(int rows, const QVariantList& values);

  private:
    const ArchiveConnection& connection_;
    QString head_;
    QString tail_;
    int columns_;
    std::map<int, QSqlQuery> queries_;
};

// Rows inserted a statement at a time; what a statement returns goes to `returned`.
class RowBatch {
  public:
    RowBatch(const ArchiveConnection& connection, const QString& head, int columns,
             int rowsPerStatement, const QString& tail = {},
             std::function<void(QSqlQuery&)> returned = {});

    void add(const QVariantList& row);
    // Sends the rows not yet sent.
    void flush();

  private:
    PreparedRows statement_;
    int rowsPerStatement_;
    std::function<void(QSqlQuery&)> returned_;
    QVariantList values_;
    int rows_ = 0;
};

}  // namespace velmora
