#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive_window/record_table.h"
#include "table/table_export.h"

namespace velmora {

// The archive's records that match a filter, as a table that fetches its rows a page at a time
// when they are asked for (scrolled into view). Counts and order come from the database; a page
// is read after the key of a row next to it, never by counting the rows before it. It holds no
// row until its first refresh (or filter).
class ArchiveModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int columns = recordTableColumnCount;

    explicit ArchiveModel(Archive& archive, QObject* parent = nullptr);

    void setFilter(const RecordFilter& filter);
    // Counts and fetches anew, after records were added.
    void refresh();
    // While an add or a merge writes on the archive's connection no row is read: a read there
    // would see the records of a transaction that a cancel takes back. Rows not fetched before
    // show empty until the refresh after it.
    void holdFetching(bool held) { fetchingHeld_ = held; }

    qint64 total() const { return total_; }
    qint64 matching() const { return matching_; }
    // False once the archive failed to answer; its counts then say nothing.
    bool answered() const { return answered_; }
    // The record shown in a row; nothing when it cannot be fetched or decoded.
    std::optional<TestRecord> record(int row) const;
    // The archive's id of the record in a row; nothing when it cannot be fetched.
    std::optional<qint64> recordId(int row) const;
    // The texts of a row as the table shows them.
    QStringList rowTexts(int row) const;
    // A row as a table file takes it: its texts, and the values behind them.
    std::vector<TableCell> rowCells(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Only the columns whose order an index serves: number, time, mode and outcome.
    static bool sortable(int column);
    void sort(int column, Qt::SortOrder order) override;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

  signals:
    // The archive could not be read (a lost connection, a vanished file): the table is left
    // empty, as nothing of it can be told.
    void archiveFailed(const QString& reason) const;

  private:
    struct Row {
        std::optional<TestRecord> record;
        qint64 id = 0;
        QStringList texts;
        QString backupPath;  // the backup column's tool tip
    };
    using Page = std::vector<Row>;
    const Row* rowAt(int row) const;
    Page fetchPage(int number) const;
    std::vector<ArchivedRecord> readRows(qint64 first, qint64 end) const;
    void recount();

    Archive& archive_;
    RecordFilter filter_;
    RecordOrder order_{RecordOrderKey::time, true};
    qint64 total_ = 0;
    qint64 matching_ = 0;
    mutable bool answered_ = true;
    bool fetchingHeld_ = false;
    mutable ArchivedRecordDecoder decoder_;
    // The pages fetched last, the most recent first; older ones are dropped.
    mutable std::list<std::pair<int, Page>> pages_;
    // The keys of the rows next to which a page can be read: the first and last of each page read.
    mutable std::map<qint64, RecordKey> keys_;
};

}  // namespace velmora
