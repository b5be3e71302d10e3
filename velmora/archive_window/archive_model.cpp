/*
 * Serves the archive's matching records to Qt views as table rows, fetched on demand in pages of
 * 200, with the 16 most recently used pages kept. rowAt finds or fetches the page of a row.
 * fetchPage reads the page's records through readRows, turns them into row texts, and remembers
 * the keys of its first and last rows. readRows starts from the nearest remembered key. refresh,
 * which setFilter and sort call, drops pages and keys and recounts, since all of these belong to
 * one filter and order.
 */
#include "archive_window/archive_model.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <limits>

#include "archive_window/record_table.h"
#include "archive_window/verdict_look.h"
#include "system/operator_failure.h"
#include "viewer/detail_texts.h"

namespace velmora {
namespace {

// Rows per page: row 450 lies in page 2 at position 50.
constexpr int pageSize = 200;
// At most this many pages, about 3200 rows, stay cached; the least recently used page goes first.
constexpr std::size_t pagesKept = 16;

// The orders of the first columns, by column; the other columns have no index to be sorted by.
const RecordOrderKey orderedColumns[] = {RecordOrderKey::number, RecordOrderKey::time,
                                         RecordOrderKey::mode, RecordOrderKey::outcome};

}  // namespace

ArchiveModel::ArchiveModel(Archive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive) {}

void ArchiveModel::setFilter(const RecordFilter& filter) {
    filter_ = filter;
    refresh();
}

void ArchiveModel::refresh() {
    // The clearing sits inside the reset, so views let go of their rows before the counts change.
    // Keys are dropped too, because they index rows of the old filter or order.
    beginResetModel();
    pages_.clear();
    keys_.clear();
    recount();
    endResetModel();
}

void ArchiveModel::recount() {
    try {
        total_ = archive_.countRecords({});
        // With the empty filter every record matches, so the total serves as the match count
        // without a second query.
        matching_ = filter_ == RecordFilter() ? total_ : archive_.countRecords(filter_);
        answered_ = true;
    } catch (const OperatorFailure& failure) {
        // On failure both counts are zero, so the table shows no rows.
        total_ = matching_ = 0;
        answered_ = false;
        emit archiveFailed(QString::fromUtf8(failure.what()));
    }
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // Qt rows are int, so larger counts are clipped to the int maximum.
    return static_cast<int>(std::min<qint64>(matching_, std::numeric_limits<int>::max()));
}

int ArchiveModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

const ArchiveModel::Row* ArchiveModel::rowAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    const int number = row / pageSize;
    auto cached = pages_.begin();
    // A linear search suffices over at most pagesKept pages.
    while (cached != pages_.end() && cached->first != number) {
        ++cached;
    }
    if (cached != pages_.end()) {
        // A hit moves to the front, which keeps the list in recent-use order.
        pages_.splice(pages_.begin(), pages_, cached);
    } else if (fetchingHeld_) {
        // While fetching is held, a missing page is neither read nor cached, so the first request
        // after release reads it.
        return nullptr;
    } else {
        pages_.emplace_front(number, fetchPage(number));
        // Drops the least recently used page once there are more than pagesKept.
        if (pages_.size() > pagesKept) {
            pages_.pop_back();
        }
    }
    const Page& page = pages_.front().second;
    const auto within = static_cast<std::size_t>(row % pageSize);
    // A page can come back shorter than a full page, for example after a failed read; rows past
    // its end give null.
    return within < page.size() ? &page[within] : nullptr;
}

ArchiveModel::Page ArchiveModel::fetchPage(int number) const {
    Page page;
    try {
        const qint64 first = qint64(number) * pageSize;
        // The last page stops at matching_: with 450 matches, page 2 reads rows 400 to 450.
        const qint64 end = std::min<qint64>(first + pageSize, matching_);
        const std::vector<ArchivedRecord> records = readRows(first, end);
        // Only a whole page marks where it lies: a short one means the archive changed since
        // it was counted.
        if (!records.empty() && std::ssize(records) == end - first) {
            // Keys are stored under absolute row indexes, where readRows looks for a starting
            // point.
            keys_[first] = records.front().key;
            keys_[end - 1] = records.back().key;
        }
        for (const ArchivedRecord& archived : records) {
            Row shown;
            shown.record = decoder_.decode(archived.raw);
            shown.id = archived.id();
            if (shown.record) {
                for (const std::string& text : detailTexts(*shown.record)) {
                    shown.texts << QString::fromStdString(text);
                }
            } else {
                // Bytes that no longer decode are shown as they are.
                shown.texts << QString::fromLatin1(archived.raw.toHex(' '));
                // Pads the hex text with empty cells up to the backup column, so the trailing
                // columns keep their places.
                while (shown.texts.size() < backupColumn) {
                    shown.texts << QString();
                }
            }
            // These three columns follow the record's own texts in every row.
            shown.texts << archived.backupName() << archived.objectName << archived.verdict;
            shown.backupPath = QDir::toNativeSeparators(archived.backupPath);
            page.push_back(std::move(shown));
        }
    } catch (const OperatorFailure& failure) {
        // A lost connection leaves the rows empty rather than ending the program.
        answered_ = false;
        emit archiveFailed(QString::fromUtf8(failure.what()));
    }
    return page;
}

// Rows first to end (not included), read from the nearer of the known rows around them: after
// the row before them in the table's order, or backwards from the row after them, an end of the
// table counting as known. A jump far from both (the scroll bar dragged to the middle) steps
// through the order's index to the row next to it; dragged to the end, it reads the last rows
// at once.
std::vector<ArchivedRecord> ArchiveModel::readRows(qint64 first, qint64 end) const {
    // -1 stands for the position before the first row, with a default key.
    qint64 before = -1;  // the row before the table's first
    RecordKey beforeKey;
    // Backing up one from upper_bound(first - 1) gives the greatest known row at or below first -
    // 1.
    if (auto known = keys_.upper_bound(first - 1); known != keys_.begin()) {
        --known;
        before = known->first;
        beforeKey = known->second;
    }
    qint64 after = matching_;  // the row after the table's last
    RecordKey afterKey;
    // The smallest known row at or after end; without one, matching_ stands for the position past
    // the last row.
    if (auto known = keys_.lower_bound(end); known != keys_.end()) {
        after = known->first;
        afterKey = known->second;
    }
    // Compares the rows to skip on each side, and a tie reads forward. With first 400, end 600, a
    // known row 199 and a known row 1000, it is 200 rows forward against 400 backward, so it reads
    // forward.
    if (first - 1 - before <= after - end) {
        if (before < first - 1) {
            // Steps over the rows between the known one and first - 1 to reach the key of row
            // first - 1; if stepping finds nothing, the page comes back empty.
            const auto stepped = archive_.keyAfter(filter_, order_, beforeKey, first - 1 - before);
            if (!stepped) {
                return {};
            }
            beforeKey = *stepped;
        }
        return archive_.findRecords(filter_, order_, beforeKey, static_cast<int>(end - first));
    }
    // The reversed order lets the same archive calls read upward from the row after the page.
    const RecordOrder backwards{order_.key, !order_.descending};
    if (after > end) {
        const auto stepped = archive_.keyAfter(filter_, backwards, afterKey, after - end);
        if (!stepped) {
            return {};
        }
        afterKey = *stepped;
    }
    std::vector<ArchivedRecord> records =
        archive_.findRecords(filter_, backwards, afterKey, static_cast<int>(end - first));
    // Records read backwards arrive last-first, and reversing them restores the table's order.
    std::reverse(records.begin(), records.end());
    return records;
}

std::optional<TestRecord> ArchiveModel::record(int row) const {
    const Row* shown = rowAt(row);
    return shown ? shown->record : std::nullopt;
}

std::optional<qint64> ArchiveModel::recordId(int row) const {
    const Row* shown = rowAt(row);
    return shown ? std::optional<qint64>(shown->id) : std::nullopt;
}

QStringList ArchiveModel::rowTexts(int row) const {
    const Row* shown = rowAt(row);
    return shown ? shown->texts : QStringList();
}

std::vector<TableCell> ArchiveModel::rowCells(int row) const {
    const Row* shown = rowAt(row);
    return shown ? recordTableRow(shown->texts, shown->record) : std::vector<TableCell>();
}

QVariant ArchiveModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // Only display, the backup column's tool tip and the verdict column's colors are answered. Any
    // other role or cell returns before rowAt, so it never fetches a page.
    const bool backupPath = role == Qt::ToolTipRole && index.column() == backupColumn;
    const bool verdictLooks = (role == Qt::ForegroundRole || role == Qt::BackgroundRole) &&
                              index.column() == verdictColumn;
    if (role != Qt::DisplayRole && !backupPath && !verdictLooks) {
        return {};
    }
    const Row* shown = rowAt(index.row());
    if (shown == nullptr) {
        return {};
    }
    if (verdictLooks) {
        return verdictLook(shown->texts.value(verdictColumn), role);
    }
    return backupPath ? shown->backupPath : shown->texts.value(index.column());
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Row headers count from 1.
        return section + 1;
    }
    if (section < 0 || section >= columns) {
        return {};
    }
    return QString::fromStdString(recordTableColumns()[static_cast<std::size_t>(section)].name);
}

bool ArchiveModel::sortable(int column) {
    // Columns 0 to 3 are sortable, matching the entries of orderedColumns.
    return column >= 0 && column < std::ssize(orderedColumns);
}

void ArchiveModel::sort(int column, Qt::SortOrder order) {
    if (!sortable(column)) {
        return;
    }
    const RecordOrder wanted{orderedColumns[column], order == Qt::DescendingOrder};
    // Asking for the current order does nothing, which avoids a reset that would drop the cached
    // pages.
    if (wanted.key == order_.key && wanted.descending == order_.descending) {
        return;
    }
    order_ = wanted;
    refresh();
}

int ArchiveModel::sortColumn() const {
    // order_ starts at time and sort sets it only from orderedColumns, so the search always finds
    // its column index.
    return static_cast<int>(
        std::find(std::begin(orderedColumns), std::end(orderedColumns), order_.key) -
        std::begin(orderedColumns));
}

Qt::SortOrder ArchiveModel::sortOrder() const {
    return order_.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

}  // namespace velmora
