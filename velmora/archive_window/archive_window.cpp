/*
 * Opens the archive that `locate_` names, builds an ArchiveModel over it and shows that model in a
 * table beside the test object panel. If opening fails, or the model or the panel later reports a
 * failure, the window lets go of both and shows a reason pane instead, retried by a single-shot
 * timer. `archive_` and `model_` are set and let go of together, so code that finds one present
 * may use the other. Add, merge and export run inside a BusyScope, which sets `busy_`, stops
 * header sorting and the object panel, and for writes holds the model's fetching. A filter change
 * made meanwhile waits in `filterWaiting_` and is applied when the scope ends. After an add or
 * merge, `showAddedRecords` either refreshes the table, counts and objects or, if the tally names
 * a lost connection, lets the archive go.
 */
#include "archive_window/archive_window.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "archive_window/add_command.h"
#include "archive_window/archive_model.h"
#include "archive_window/backup_tally.h"
#include "archive_window/merge_command.h"
#include "archive_window/record_filter_bar.h"
#include "archive_window/record_table.h"
#include "archive_window/report_export_command.h"
#include "archive_window/table_export_command.h"
#include "archive_window/test_object_panel.h"
#include "desktop/toolkit.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// Each filter is a run of caption|pattern pairs joined by '|', handed as they stand to the
// toolkit's file dialogs.
const QString backupFileFilter = QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp");
const QString otherArchiveFilter = QStringLiteral(
    "试验记录档案(*.sqlite)|*.sqlite|团队档案的配置文件(*.conf)|*.conf|所有文件(*)|*");
const QString tableFileFilter = QStringLiteral("CSV 表格(*.csv)|*.csv|Excel 工作簿(*.xlsx)|*.xlsx");
const QString nothingSelected = QStringLiteral("未选择要导出的试验记录！");

// Retries of an archive that cannot be reached: soon at first, then less often, as each try of
// an unreachable server can hold the window for its connection's time-out.
constexpr std::chrono::seconds firstRetry{5};
// `showUnreachable` doubles the delay after each failure and caps it here, so the waits run 5, 10,
// 20, 40, 60, 60… seconds until an open succeeds or the operator reconnects.
constexpr std::chrono::seconds longestRetry{60};

// The caption doubles as the object name, so a button can be found by its caption alone.
QPushButton* button(const QString& caption, QWidget* parent) {
    auto* pushButton = new QPushButton(caption, parent);
    pushButton->setObjectName(caption);
    return pushButton;
}

// `what()` is read as UTF-8, so a Chinese failure text reaches the notice intact.
QString text(const std::exception& failure) {
    return QString::fromUtf8(failure.what());
}

}  // namespace

// Works by scope, like a guard: the constructor marks the window busy and blocks sorting and the
// object panel, and the destructor undoes both. Every command that must not overlap another
// therefore holds one for exactly as long as it runs.
class ArchiveWindow::BusyScope {
  public:
    // What the command does on the archive's connection: a writing one holds the model's
    // fetching, which would read inside its transaction.
    enum Use { reading, writing };
    BusyScope(ArchiveWindow& window, Use use) : window_(window), use_(use) {
        window_.busy_ = true;
        window_.table_->horizontalHeader()->setSectionsClickable(false);
        window_.objects_->setEnabled(false);
        if (use_ == writing) {
            window_.model_->holdFetching(true);
        }
    }
    // `busy_` is cleared before the waiting filter is applied, and `std::exchange` resets the flag
    // first. As a result `applyFilter` runs the filter now instead of deferring it again.
    ~BusyScope() {
        // The model may have been let go of with a lost archive meanwhile.
        if (use_ == writing && window_.model_) {
            window_.model_->holdFetching(false);
        }
        window_.busy_ = false;
        window_.table_->horizontalHeader()->setSectionsClickable(true);
        window_.objects_->setEnabled(true);
        if (std::exchange(window_.filterWaiting_, false)) {
            window_.applyFilter();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    ArchiveWindow& window_;
    Use use_;
};

// The retry timer is wired, and the controls built, before the first `openArchive`, because that
// call may already start the timer and touches `table_`, `objects_` and `filterBar_`.
ArchiveWindow::ArchiveWindow(Toolkit& toolkit, const std::function<ArchiveLocation()>& location,
                             ReportLocations reports, OfficeStarter startOffice)
    : toolkit_(toolkit),
      locate_(location),
      reports_(std::move(reports)),
      startOffice_(std::move(startOffice)),
      retryDelay_(firstRetry) {
    setWindowTitle(QStringLiteral("试验记录档案"));
    setAcceptDrops(true);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &ArchiveWindow::openArchive);
    buildControls();
    openArchive();
    resize(1100, 640);
}

ArchiveWindow::~ArchiveWindow() = default;

// Lays out, from top to bottom, the add buttons, the filter bar, the splitter with the object
// panel and table, the hidden unreachable pane, and the counts with the record commands.
// `unreachable_` and `records_` share the stretch, and only one of them is ever shown.
void ArchiveWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* adding = new QHBoxLayout;
    addFiles_ = button(QStringLiteral("添加备份文件…"), this);
    addFolder_ = button(QStringLiteral("添加文件夹…"), this);
    connect(addFiles_, &QPushButton::clicked, this, &ArchiveWindow::addBackupFiles);
    connect(addFolder_, &QPushButton::clicked, this, &ArchiveWindow::addFolder);
    adding->addWidget(addFiles_);
    adding->addWidget(addFolder_);
    merge_ = button(QStringLiteral("合并其他档案…"), this);
    connect(merge_, &QPushButton::clicked, this, &ArchiveWindow::mergeOtherArchive);
    adding->addWidget(merge_);
    adding->addStretch();
    layout->addLayout(adding);

    filterBar_ = new RecordFilterBar(this);
    connect(filterBar_, &RecordFilterBar::changed, this, &ArchiveWindow::applyFilter);
    layout->addWidget(filterBar_);

    records_ = new QSplitter(this);
    objects_ = new TestObjectPanel(toolkit_, records_);
    connect(objects_, &TestObjectPanel::objectsChanged, this, &ArchiveWindow::showObjectChanges);
    connect(objects_, &TestObjectPanel::objectChosen, filterBar_, &RecordFilterBar::chooseObject);
    // Told from the event loop, as the model's failures are: the panel may be amid a call.
    connect(
        objects_, &TestObjectPanel::archiveFailed, this,
        [this](const QString& reason) {
            if (archive_ && !busy_) {
                archiveLost(reason);
            }
        },
        Qt::QueuedConnection);
    records_->addWidget(objects_);
    table_ = new QTableView(records_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Rows of one height: the view never measures the rows it does not show.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a 14 px font, every row is 20 px high.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as the first rows' texts; the rest of a million rows is not measured.
    table_->horizontalHeader()->setResizeContentsPrecision(50);
    QHeaderView* header = table_->horizontalHeader();
    // Newest first by column 1 is the order of the first open. `openArchive` sorts by whatever the
    // indicator then shows.
    header->setSortIndicator(1, Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    // A click on a column that no index orders leaves the order as it was.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column) {
        // Sets the indicator back to the model's own column and order, which fires this handler
        // once more; that second call returns harmlessly if the model's column is sortable.
        if (model_ && !ArchiveModel::sortable(column)) {
            header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        }
    });
    connect(table_, &QTableView::doubleClicked, this, &ArchiveWindow::viewSelected);
    records_->addWidget(table_);
    // Only the table grows when the window widens; the object panel keeps its 360.
    records_->setStretchFactor(1, 1);
    records_->setSizes({360, 740});
    layout->addWidget(records_, 1);

    unreachable_ = new QWidget(this);
    unreachable_->setObjectName(QStringLiteral("unreachable"));
    auto* unreachableLayout = new QVBoxLayout(unreachable_);
    unreachableLayout->addStretch();
    unreachableReason_ = new QLabel(unreachable_);
    unreachableReason_->setWordWrap(true);
    unreachableReason_->setAlignment(Qt::AlignCenter);
    unreachableReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unreachableLayout->addWidget(unreachableReason_);
    QPushButton* reconnectButton = button(QStringLiteral("重新连接"), unreachable_);
    connect(reconnectButton, &QPushButton::clicked, this, &ArchiveWindow::reconnect);
    unreachableLayout->addWidget(reconnectButton, 0, Qt::AlignCenter);
    unreachableLayout->addStretch();
    unreachable_->hide();
    layout->addWidget(unreachable_, 1);

    auto* commands = new QHBoxLayout;
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("counts"));
    commands->addWidget(counts_);
    commands->addStretch();
    // Each button made here is listed in `recordCommands_`, which `enableCommands` switches on
    // only while an archive is open.
    const auto command = [this, commands](const QString& caption, void (ArchiveWindow::*run)()) {
        QPushButton* pushButton = button(caption, this);
        connect(pushButton, &QPushButton::clicked, this, run);
        commands->addWidget(pushButton);
        recordCommands_.push_back(pushButton);
    };
    command(QStringLiteral("归入所选试品"), &ArchiveWindow::assignSelected);
    command(QStringLiteral("移出试品"), &ArchiveWindow::unassignSelected);
    command(QStringLiteral("查看"), &ArchiveWindow::viewSelected);
    command(QStringLiteral("导出试验报告"), &ArchiveWindow::exportReports);
    command(QStringLiteral("导出表格…"), &ArchiveWindow::exportTable);
    layout->addLayout(commands);
}

// Called both by the retry timer and by "重新连接". Stopping the timer first means a manual reconnect
// leaves no second try pending, and an archive already open is kept as it is.
void ArchiveWindow::openArchive() {
    retry_.stop();
    if (archive_) {
        return;
    }
    try {
        location_ = locate_();
        setWindowTitle(QStringLiteral("试验记录档案 — ") + location_.describe());
        // Only an OperatorFailure turns into the unreachable pane; any other exception leaves this
        // call.
        archive_ = std::make_unique<Archive>(location_, Archive::Access::createWhenMissing);
    } catch (const OperatorFailure& failure) {
        showUnreachable(text(failure));
        return;
    }
    // The model itself is the receiver, so once the model is deleted the connection is gone too.
    model_ = std::make_unique<ArchiveModel>(*archive_);
    // Told from the event loop, never from inside the model's own call; a model let go of
    // meanwhile is no longer heard.
    connect(
        model_.get(), &ArchiveModel::archiveFailed, model_.get(),
        [this, model = model_.get()](const QString& reason) {
            // An add in progress finds the loss itself, and must keep its archive till then.
            if (model == model_.get() && !busy_) {
                archiveLost(reason);
            }
        },
        Qt::QueuedConnection);
    // `setModel` does not delete the view's former selection model, so it is deleted here once the
    // view has its new one.
    QItemSelectionModel* formerSelection = table_->selectionModel();
    table_->setModel(model_.get());
    delete formerSelection;
    QHeaderView* header = table_->horizontalHeader();
    // The object and verdict beside the test number, seen at a glance; the table files keep them
    // last, as rcparchive's CSV does.
    header->moveSection(header->visualIndex(objectColumn), 1);
    header->moveSection(header->visualIndex(verdictColumn), 2);
    // The header stretched the section that was last; now another one is.
    header->setStretchLastSection(false);
    header->setStretchLastSection(true);
    // Sorting by the header's current indicator keeps the operator's chosen order across a
    // reconnect.
    model_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    retryDelay_ = firstRetry;
    unreachable_->hide();
    records_->show();
    objects_->setArchive(archive_.get());
    offerObjects();
    enableCommands();
    // Counted once here: a filter the number field cannot take yet leaves the model as it is.
    model_->refresh();
    showCounts();
    applyFilter();
    table_->resizeColumnsToContents();
}

// The view drops the model before the model goes, so the view never paints from a deleted model.
// The panel is handed null before `archive_.reset()`, because it keeps the archive's address.
void ArchiveWindow::archiveLost(const QString& reason) {
    QItemSelectionModel* selection = table_->selectionModel();
    table_->setModel(nullptr);
    delete selection;
    // It may be amid telling its failure.
    model_.release()->deleteLater();
    objects_->setArchive(nullptr);
    archive_.reset();
    showUnreachable(reason);
}

// The text announces the delay about to be used, and only then is the delay doubled. The first
// failure therefore says 5 seconds and the second says 10.
void ArchiveWindow::showUnreachable(const QString& reason) {
    unreachableReason_->setText(reason +
                                QStringLiteral("\n\n%1 秒后自动重试；也可以点“重新连接”立即重试。")
                                    .arg(retryDelay_.count()));
    records_->hide();
    unreachable_->show();
    enableCommands();
    showCounts();
    retry_.start(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, longestRetry);
}

void ArchiveWindow::reconnect() {
    retryDelay_ = firstRetry;
    openArchive();
}

// Record commands need only an open archive; adding and merging also need it writable.
void ArchiveWindow::enableCommands() {
    for (QPushButton* command : recordCommands_) {
        command->setEnabled(archive_ != nullptr);
    }
    const bool writable = archive_ && !archive_->readOnly();
    addFiles_->setEnabled(writable);
    addFolder_->setEnabled(writable);
    merge_->setEnabled(writable);
}

void ArchiveWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Told once the window stands, so that the notice has it as its owner.
    if (!toldReadOnly_ && archive_ && archive_->readOnly()) {
        toldReadOnly_ = true;
        const QString notice = QStringLiteral("试验记录档案 %1 是只读的：可以查找，不能添加。")
                                   .arg(location_.describe());
        QTimer::singleShot(0, this, [this, notice] { toolkit_.showNotice(this, notice); });
    }
}

// While busy, the change is only noted, and BusyScope's destructor applies it. A filter the bar
// cannot yet form (nullopt) leaves both the model and the counts as they were.
void ArchiveWindow::applyFilter() {
    if (busy_) {
        filterWaiting_ = true;
        return;
    }
    if (!model_) {
        return;
    }
    if (const std::optional<RecordFilter> filter = filterBar_->filter()) {
        model_->setFilter(*filter);
        showCounts();
    }
}

// A model that did not answer its count shows the unusable text rather than "0".
void ArchiveWindow::showCounts() {
    // Counts that were not given are not told as none.
    if (!model_ || !model_->answered()) {
        counts_->setText(QStringLiteral("无法使用试验记录档案"));
        return;
    }
    counts_->setText(
        QStringLiteral("共 %1 条记录，显示 %2 条").arg(model_->total()).arg(model_->matching()));
}

void ArchiveWindow::addBackupFiles() {
    if (busy_) {
        return;
    }
    const QStringList files = toolkit_.chooseFilesToOpen(this, backupFileFilter);
    if (!files.isEmpty()) {
        addPaths(files);
    }
}

void ArchiveWindow::addFolder() {
    if (busy_) {
        return;
    }
    if (const std::optional<QString> folder = toolkit_.chooseFolder(this)) {
        addPaths({*folder});
    }
}

// Folders are expanded into their backup files by `backupFilesIn`. The progress total is 100 steps
// per file, so three files give 300.
void ArchiveWindow::addPaths(const QStringList& paths) {
    if (busy_ || !archive_ || archive_->readOnly()) {
        return;
    }
    std::vector<QString> files;
    for (const QString& path : paths) {
        const std::vector<QString> found = backupFilesIn(path);
        files.insert(files.end(), found.begin(), found.end());
    }
    // Taken before the add, because after it the total can no longer tell whether the columns were
    // sized on an empty table.
    const bool wasEmpty = model_->total() == 0;
    BackupTally tally;
    {
        // The inner block ends the BusyScope and closes the progress box before
        // `showAddedRecords`, so fetching has resumed and `busy_` is false when the model
        // refreshes.
        const BusyScope busy(*this, BusyScope::writing);
        const std::unique_ptr<ProgressBox> progress = toolkit_.showProgress(
            this, QStringLiteral("正在添加备份文件…"), static_cast<int>(files.size()) * 100);
        tally = addBackups(*archive_, files, *progress);
    }
    showAddedRecords(wasEmpty, tally.lost);
    const FailureNotice notice = backupSummary(tally, BackupCommand::add);
    toolkit_.showNotice(this, notice.prompt, notice.details);
}

void ArchiveWindow::mergeOtherArchive() {
    if (busy_) {
        return;
    }
    const std::optional<QString> other = toolkit_.chooseFileToOpen(this, otherArchiveFilter);
    // Checked after the dialog, because the archive may have been lost while the dialog was open.
    if (!other || !archive_ || archive_->readOnly()) {
        return;
    }
    const bool wasEmpty = model_->total() == 0;
    BackupTally tally;
    {
        const BusyScope busy(*this, BusyScope::writing);
        const std::unique_ptr<ProgressBox> progress =
            toolkit_.showProgress(this, QStringLiteral("正在合并其他档案…"), std::nullopt);
        tally = mergeBackups(*archive_, mergedArchiveLocation(*other), *progress);
    }
    showAddedRecords(wasEmpty, tally.lost);
    const FailureNotice notice = backupSummary(tally, BackupCommand::merge);
    toolkit_.showNotice(this, notice.prompt, notice.details);
}

// A non-empty `lost` means the connection failed during the command. The archive is then let go of
// instead of refreshed, and the caller's notice still follows.
void ArchiveWindow::showAddedRecords(bool wasEmpty, const QString& lost) {
    if (!lost.isEmpty()) {
        archiveLost(lost);
        return;
    }
    model_->refresh();
    // Columns sized on an empty archive fit only their headers.
    if (wasEmpty) {
        table_->resizeColumnsToContents();
    }
    showCounts();
    // New tests may be of objects, and a merge brings objects of its own.
    objects_->reload();
    offerObjects();
}

// The second argument tells the filter bar whether this archive holds test objects; with no
// archive it is false.
void ArchiveWindow::offerObjects() {
    filterBar_->setObjects(objects_->objectNames(), archive_ && archive_->holdsTestObjects());
}

void ArchiveWindow::showObjectChanges() {
    offerObjects();
    if (model_) {
        model_->refresh();
        showCounts();
        // Sized when the tests had no object, they would cut the names and verdicts short.
        table_->resizeColumnToContents(objectColumn);
        table_->resizeColumnToContents(verdictColumn);
    }
}

void ArchiveWindow::assignSelected() {
    if (busy_) {
        return;
    }
    const std::optional<QString> object = objects_->selectedObject();
    if (!object) {
        toolkit_.showNotice(this, QStringLiteral("请先在左侧选择一个试品！"));
        return;
    }
    assignSelectedTo(object);
}

void ArchiveWindow::unassignSelected() {
    if (!busy_) {
        assignSelectedTo(std::nullopt);
    }
}

// Rows for which the model gives no id are skipped. A selection made only of such rows is treated
// like no selection.
void ArchiveWindow::assignSelectedTo(const std::optional<QString>& object) {
    std::vector<qint64> ids;
    for (const int row : selectedRows()) {
        if (const std::optional<qint64> id = model_->recordId(row)) {
            ids.push_back(*id);
        }
    }
    if (ids.empty()) {
        toolkit_.showNotice(this, QStringLiteral("未选择试验记录！"));
        return;
    }
    objects_->assignTests(ids, object);
}

// Selection ranges may overlap or arrive out of order. Sorting and then `unique` turns ranges 2–4
// and 3–5 into 2, 3, 4, 5. With no model the result is empty, and the table's selection model is
// never read.
std::vector<int> ArchiveWindow::selectedRows() const {
    std::vector<int> rows;
    if (!model_) {
        return rows;
    }
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The current row is used when it is selected, otherwise the first selected row, otherwise none.
// With rows 3 and 7 selected, a current row of 7 gives 7 and a current row of 9 gives 3; no
// selection gives -1, which keeps `model_` untouched.
void ArchiveWindow::viewSelected() {
    const std::vector<int> rows = selectedRows();
    const QModelIndex current = table_->currentIndex();
    const int row = current.isValid() && std::binary_search(rows.begin(), rows.end(), current.row())
                        ? current.row()
                        : (rows.empty() ? -1 : rows.front());
    std::optional<TestRecord> record = row >= 0 ? model_->record(row) : std::nullopt;
    if (record) {
        // Shown through row 0 of `shownRecord_`. With no record, the detail window opens at -1 on
        // the record shown before.
        shownRecord_.row(0) = *record;
    }
    detailWindow_.open(this, record ? 0 : -1, shownRecord_, toolkit_);
}

void ArchiveWindow::exportReports() {
    if (busy_) {
        return;
    }
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        toolkit_.showNotice(this, nothingSelected);
        return;
    }
    std::vector<TestRecord> records;
    for (const int row : rows) {
        if (std::optional<TestRecord> record = model_->record(row)) {
            records.push_back(std::move(*record));
        }
    }
    // The lambda ends the BusyScope and progress box before the notice appears. It holds the scope
    // as reading, so the model keeps fetching during the export.
    const FailureNotice notice = [&] {
        const BusyScope busy(*this, BusyScope::reading);
        const std::unique_ptr<ProgressBox> progress = toolkit_.showProgress(
            this, QStringLiteral("正在导出试验报告…"), static_cast<int>(records.size()));
        return exportRecordReports(records, reports_, startOffice_, *progress);
    }();
    toolkit_.showNotice(this, notice.prompt, notice.details);
}

void ArchiveWindow::exportTable() {
    if (busy_) {
        return;
    }
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        toolkit_.showNotice(this, nothingSelected);
        return;
    }
    std::optional<QString> path = toolkit_.chooseFileToSave(this, tableFileFilter);
    if (!path) {
        return;
    }
    // A name typed without an extension is saved as CSV.
    if (QFileInfo(*path).suffix().isEmpty()) {
        *path += QStringLiteral(".csv");
    }
    try {
        const bool saved = [&] {
            const BusyScope busy(*this, BusyScope::reading);
            const std::unique_ptr<ProgressBox> progress = toolkit_.showProgress(
                this, QStringLiteral("正在导出表格…"), static_cast<int>(rows.size()) + 1);
            return exportRecordTable(*path, rows, *model_, *progress);
        }();
        if (!saved) {
            toolkit_.showNotice(this, QStringLiteral("已取消：表格没有保存。"));
            return;
        }
        toolkit_.showNotice(this, QStringLiteral("表格已保存：%1（%2 条记录）")
                                      .arg(QDir::toNativeSeparators(*path))
                                      .arg(rows.size()));
    } catch (const OperatorFailure& failure) {
        toolkit_.showNotice(this, text(failure));
        // A failure that also left the model unable to count is treated as a lost archive;
        // otherwise the notice alone is shown.
        if (model_ && !model_->answered()) {
            archiveLost(text(failure));
        }
    }
}

void ArchiveWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only a writable open archive accepts a drag. `addPaths` checks again at drop time, because
    // the archive may have been lost in between.
    if (event->mimeData()->hasUrls() && archive_ && !archive_->readOnly()) {
        event->acceptProposedAction();
    }
}

void ArchiveWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    // The drop's source waits for its answer; the add runs after it.
    QTimer::singleShot(0, this, [this, paths] { addPaths(paths); });
}

}  // namespace velmora
