#include "archive_window/archive_model.h"

#include <QDir>

#include <limits>

#include "archive_window/record_table.h"
#include "system/operator_failure.h"
#include "viewer/detail_texts.h"

namespace velmora {
namespace {

constexpr int pageSize = 200;
constexpr std::size_t pagesKept = 16;

}  // namespace

ArchiveModel::ArchiveModel(Archive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive) {}

void ArchiveModel::setFilter(const RecordFilter& filter) {
    filter_ = filter;
    refresh();
}

void ArchiveModel::refresh() {
    beginResetModel();
    pages_.clear();
    recount();
    endResetModel();
}

void ArchiveModel::recount() {
    try {
        total_ = archive_.countRecords({});
        matching_ = filter_ == RecordFilter() ? total_ : archive_.countRecords(filter_);
        answered_ = true;
    } catch (const OperatorFailure& failure) {
        total_ = matching_ = 0;
        answered_ = false;
        emit archiveFailed(QString::fromUtf8(failure.what()));
    }
}

int ArchiveModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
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
    while (cached != pages_.end() && cached->first != number) {
        ++cached;
    }
    if (cached != pages_.end()) {
        pages_.splice(pages_.begin(), pages_, cached);
    } else {
        Page page;
        try {
            for (const ArchivedRecord& archived :
                 archive_.findRecords(filter_, order_, qint64(number) * pageSize, pageSize)) {
                Row shown;
                shown.record = decoder_.decode(archived.raw);
                if (shown.record) {
                    for (const std::string& text : detailTexts(*shown.record)) {
                        shown.texts << QString::fromStdString(text);
                    }
                } else {
                    // Bytes that no longer decode are shown as they are.
                    shown.texts << QString::fromLatin1(archived.raw.toHex(' '));
                    while (shown.texts.size() < columns - 1) {
                        shown.texts << QString();
                    }
                }
                shown.texts << archived.backupName();
                shown.backupPath = QDir::toNativeSeparators(archived.backupPath);
                page.push_back(std::move(shown));
            }
        } catch (const OperatorFailure& failure) {
            // A lost connection leaves the rows empty rather than ending the program.
            answered_ = false;
            emit archiveFailed(QString::fromUtf8(failure.what()));
        }
        pages_.emplace_front(number, std::move(page));
        if (pages_.size() > pagesKept) {
            pages_.pop_back();
        }
    }
    const Page& page = pages_.front().second;
    const auto within = static_cast<std::size_t>(row % pageSize);
    return within < page.size() ? &page[within] : nullptr;
}

std::optional<TestRecord> ArchiveModel::record(int row) const {
    const Row* shown = rowAt(row);
    return shown ? shown->record : std::nullopt;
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
    const bool backupPath = role == Qt::ToolTipRole && index.column() == columns - 1;
    if (role != Qt::DisplayRole && !backupPath) {
        return {};
    }
    const Row* shown = rowAt(index.row());
    if (shown == nullptr) {
        return {};
    }
    return backupPath ? shown->backupPath : shown->texts.value(index.column());
}

QVariant ArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    if (section < 0 || section >= columns) {
        return {};
    }
    return QString::fromStdString(recordTableColumns()[static_cast<std::size_t>(section)].name);
}

void ArchiveModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columns) {
        return;
    }
    // The columns stand in the order of the keys.
    const RecordOrder wanted{static_cast<RecordOrderKey>(column), order == Qt::DescendingOrder};
    if (wanted.key == order_.key && wanted.descending == order_.descending) {
        return;
    }
    order_ = wanted;
    refresh();
}

}  // namespace velmora
