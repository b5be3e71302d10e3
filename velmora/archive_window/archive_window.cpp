#include "archive_window/archive_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <future>
#include <utility>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "archive_window/archive_model.h"
#include "archive_window/failure_notice.h"
#include "archive_window/record_table.h"
#include "desktop/toolkit.h"
#include "record/backup_import.h"
#include "record/record_texts.h"
#include "report/report_batch.h"
#include "report/report_failure.h"
#include "report/report_session.h"
#include "system/operator_failure.h"
#include "system/shown_text.h"
#include "table/table_export.h"

namespace velmora {
namespace {

const QString backupFileFilter = QStringLiteral("触摸屏备份数据(*.rcp)|*.rcp");
const QString otherArchiveFilter = QStringLiteral(
    "试验记录档案(*.sqlite)|*.sqlite|团队档案的配置文件(*.conf)|*.conf|所有文件(*)|*");
const QString tableFileFilter = QStringLiteral("CSV 表格(*.csv)|*.csv|Excel 工作簿(*.xlsx)|*.xlsx");
const QString nothingSelected = QStringLiteral("未选择要导出的试验记录！");
constexpr int tableRowsBetweenEvents = 256;

// Retries of an archive that cannot be reached: soon at first, then less often, as each try of
// an unreachable server can hold the window for its connection's time-out.
constexpr std::chrono::seconds firstRetry{5};
constexpr std::chrono::seconds longestRetry{60};

QPushButton* button(const QString& caption, QWidget* parent) {
    auto* pushButton = new QPushButton(caption, parent);
    pushButton->setObjectName(caption);
    return pushButton;
}

// "全部", then each of a record's texts with its code, the index in `texts`, as the item's data.
template <std::size_t count>
void addCodedItems(QComboBox& box, const std::array<std::string_view, count>& texts) {
    box.addItem(QStringLiteral("全部"));
    for (std::size_t code = 0; code < count; ++code) {
        box.addItem(
            QString::fromUtf8(texts[code].data(), static_cast<qsizetype>(texts[code].size())),
            static_cast<int>(code));
    }
}

QString text(const std::exception& failure) {
    return QString::fromUtf8(failure.what());
}

}  // namespace

class ArchiveWindow::BusyScope {
  public:
    explicit BusyScope(ArchiveWindow& window) : window_(window) {
        window_.busy_ = true;
        window_.table_->horizontalHeader()->setSectionsClickable(false);
    }
    ~BusyScope() {
        window_.busy_ = false;
        window_.table_->horizontalHeader()->setSectionsClickable(true);
        if (std::exchange(window_.filterWaiting_, false)) {
            window_.applyFilter();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    ArchiveWindow& window_;
};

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

    auto* filter = new QHBoxLayout;
    const auto dateBox = [this, filter](const QString& caption, QCheckBox*& enabled,
                                        QDateEdit*& date) {
        enabled = new QCheckBox(caption, this);
        date = new QDateEdit(QDate::currentDate(), this);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
        connect(enabled, &QCheckBox::toggled, date, &QWidget::setEnabled);
        connect(enabled, &QCheckBox::toggled, this, &ArchiveWindow::applyFilter);
        connect(date, &QDateEdit::dateChanged, this, &ArchiveWindow::applyFilter);
        filter->addWidget(enabled);
        filter->addWidget(date);
    };
    dateBox(QStringLiteral("日期从"), fromEnabled_, from_);
    dateBox(QStringLiteral("到"), toEnabled_, to_);
    filter->addWidget(new QLabel(QStringLiteral("试验编号"), this));
    number_ = new QLineEdit(this);
    number_->setPlaceholderText(QStringLiteral("如 012-345、12 或 -345"));
    connect(number_, &QLineEdit::textChanged, this, &ArchiveWindow::applyFilter);
    filter->addWidget(number_);
    filter->addWidget(new QLabel(QStringLiteral("试验方式"), this));
    mode_ = new QComboBox(this);
    addCodedItems(*mode_, modeTexts);
    connect(mode_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::applyFilter);
    filter->addWidget(mode_);
    filter->addWidget(new QLabel(QStringLiteral("试验情况"), this));
    outcome_ = new QComboBox(this);
    addCodedItems(*outcome_, outcomeTexts);
    connect(outcome_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::applyFilter);
    filter->addWidget(outcome_);
    filter->addStretch();
    layout->addLayout(filter);

    table_ = new QTableView(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Rows of one height: the view never measures the rows it does not show.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as the first rows' texts; the rest of a million rows is not measured.
    table_->horizontalHeader()->setResizeContentsPrecision(50);
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicator(1, Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    // A click on a column that no index orders leaves the order as it was.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column) {
        if (model_ && !ArchiveModel::sortable(column)) {
            header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        }
    });
    connect(table_, &QTableView::doubleClicked, this, &ArchiveWindow::viewSelected);
    layout->addWidget(table_, 1);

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
    const auto command = [this, commands](const QString& caption, void (ArchiveWindow::*run)()) {
        QPushButton* pushButton = button(caption, this);
        connect(pushButton, &QPushButton::clicked, this, run);
        commands->addWidget(pushButton);
        recordCommands_.push_back(pushButton);
    };
    command(QStringLiteral("查看"), &ArchiveWindow::viewSelected);
    command(QStringLiteral("导出试验报告"), &ArchiveWindow::exportReports);
    command(QStringLiteral("导出表格…"), &ArchiveWindow::exportTable);
    layout->addLayout(commands);
}

void ArchiveWindow::openArchive() {
    retry_.stop();
    if (archive_) {
        return;
    }
    try {
        location_ = locate_();
        setWindowTitle(QStringLiteral("试验记录档案 — ") + location_.describe());
        archive_ = std::make_unique<Archive>(location_, Archive::Access::createWhenMissing);
    } catch (const OperatorFailure& failure) {
        showUnreachable(text(failure));
        return;
    }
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
    QItemSelectionModel* formerSelection = table_->selectionModel();
    table_->setModel(model_.get());
    delete formerSelection;
    const QHeaderView* header = table_->horizontalHeader();
    model_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    retryDelay_ = firstRetry;
    unreachable_->hide();
    table_->show();
    enableCommands();
    // Counted once here: a filter the number field cannot take yet leaves the model as it is.
    model_->refresh();
    showCounts();
    applyFilter();
    table_->resizeColumnsToContents();
}

void ArchiveWindow::archiveLost(const QString& reason) {
    QItemSelectionModel* selection = table_->selectionModel();
    table_->setModel(nullptr);
    delete selection;
    // It may be amid telling its failure.
    model_.release()->deleteLater();
    archive_.reset();
    showUnreachable(reason);
}

void ArchiveWindow::showUnreachable(const QString& reason) {
    unreachableReason_->setText(reason +
                                QStringLiteral("\n\n%1 秒后自动重试；也可以点“重新连接”立即重试。")
                                    .arg(retryDelay_.count()));
    table_->hide();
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

void ArchiveWindow::applyFilter() {
    if (busy_) {
        filterWaiting_ = true;
        return;
    }
    if (!model_) {
        return;
    }
    RecordFilter filter;
    if (fromEnabled_->isChecked()) {
        filter.from = from_->date();
    }
    if (toEnabled_->isChecked()) {
        filter.to = to_->date();
    }
    const std::optional<NumberQuery> number = parseNumberQuery(number_->text());
    // A number that names no record is marked and leaves the table as it is.
    QPalette palette = number_->palette();
    palette.setColor(QPalette::Base, number ? QApplication::palette().color(QPalette::Base)
                                            : QColor(255, 200, 200));
    number_->setPalette(palette);
    if (!number) {
        return;
    }
    filter.numberPart1 = number->part1;
    filter.numberPart2 = number->part2;
    if (mode_->currentData().isValid()) {
        filter.mode = mode_->currentData().toInt();
    }
    if (outcome_->currentData().isValid()) {
        filter.outcome = outcome_->currentData().toInt();
    }
    model_->setFilter(filter);
    showCounts();
}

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

void ArchiveWindow::addPaths(const QStringList& paths) {
    if (busy_) {
        return;
    }
    if (!archive_ || archive_->readOnly()) {
        return;
    }
    std::vector<QString> files;
    for (const QString& path : paths) {
        const std::vector<QString> found = backupFilesIn(path);
        files.insert(files.end(), found.begin(), found.end());
    }
    const bool wasEmpty = model_->total() == 0;
    QProgressDialog progress(QStringLiteral("正在添加备份文件…"), QStringLiteral("取消"), 0,
                             static_cast<int>(files.size()) * 100, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    int added = 0;
    int already = 0;
    int newRecords = 0;
    int knownRecords = 0;
    QStringList problems;
    bool cancelled = false;
    QString lost;  // why the connection was cut, which ends the add
    {
        const BusyScope busy(*this);
        for (std::size_t i = 0; i < files.size() && !cancelled && lost.isEmpty(); ++i) {
            const int base = static_cast<int>(i) * 100;
            progress.setValue(base);
            try {
                const AddOutcome outcome =
                    archive_->addBackupFile(files[i], [&progress, base](int done, int total) {
                        progress.setValue(base + (total > 0 ? done * 100 / total : 100));
                        QCoreApplication::processEvents();
                        return !progress.wasCanceled();
                    });
                if (outcome.alreadyAdded) {
                    ++already;
                    continue;
                }
                ++added;
                newRecords += outcome.newRecords;
                knownRecords += outcome.knownRecords;
                if (outcome.stoppedAt) {
                    problems << QDir::toNativeSeparators(files[i]) + QStringLiteral("：") +
                                    QString::fromStdString(*outcome.stoppedAt);
                }
                if (outcome.moreRecordsIgnored) {
                    problems << QDir::toNativeSeparators(files[i]) + QStringLiteral("：") +
                                    QString::fromStdString(moreRecordsIgnoredText());
                }
            } catch (const ArchiveAddCancelled&) {
                cancelled = true;
            } catch (const ArchiveConnectionLost& failure) {
                lost = text(failure);
            } catch (const OperatorFailure& failure) {
                problems << QDir::toNativeSeparators(files[i]) + QStringLiteral("：") +
                                text(failure);
            }
            cancelled = cancelled || progress.wasCanceled();
        }
    }
    progress.reset();
    showAddedRecords(wasEmpty, lost);
    QString report = QStringLiteral("添加了 %1 个备份文件：%2 条新记录，%3 条记录已在档案中。")
                         .arg(added)
                         .arg(newRecords)
                         .arg(knownRecords);
    if (already > 0) {
        report += QStringLiteral("\n%1 个文件以前已添加过。").arg(already);
    }
    if (cancelled) {
        report += QStringLiteral("\n已取消：正在添加的文件没有存入，其余的文件没有添加。");
    }
    if (!lost.isEmpty()) {
        report += QLatin1Char('\n') + lost +
                  QStringLiteral("\n正在添加的文件没有存入，其余的文件没有添加。");
    }
    const FailureNotice notice = failureNotice(report, problems);
    toolkit_.showNotice(this, notice.prompt, notice.details);
}

void ArchiveWindow::mergeOtherArchive() {
    if (busy_) {
        return;
    }
    const std::optional<QString> other = toolkit_.chooseFileToOpen(this, otherArchiveFilter);
    if (!other || !archive_ || archive_->readOnly()) {
        return;
    }
    const bool wasEmpty = model_->total() == 0;
    QProgressDialog progress(QStringLiteral("正在合并其他档案…"), QStringLiteral("取消"), 0, 0,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    int merged = 0;
    int already = 0;
    int newRecords = 0;
    int knownRecords = 0;
    QStringList problems;
    const MergeWatch watch{
        .merged =
            [&](const MergedBackup& backup, int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
                // A name's control characters shown, never a line of their own.
                const QString name = QString::fromStdString(
                    visibleText(QDir::toNativeSeparators(backup.name).toStdString()));
                if (backup.refused) {
                    problems << name + QStringLiteral("：") +
                                    QString::fromStdString(*backup.refused);
                } else if (backup.outcome.alreadyAdded) {
                    ++already;
                } else {
                    ++merged;
                    newRecords += backup.outcome.newRecords;
                    knownRecords += backup.outcome.knownRecords;
                    if (backup.unverified) {
                        problems << name + QStringLiteral("：") +
                                        QString::fromStdString(*backup.unverified);
                    }
                }
            },
        .storing =
            [&progress](int, int) {
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
    };
    QString lost;  // why the connection was cut, which ends the merge
    {
        const BusyScope busy(*this);
        try {
            mergeArchive(*archive_, mergedArchiveLocation(*other), watch);
        } catch (const ArchiveAddCancelled&) {
            problems << QStringLiteral("已取消：正在合并的备份文件没有存入，其余的没有合并。");
        } catch (const ArchiveConnectionLost& failure) {
            lost = text(failure);
        } catch (const OperatorFailure& failure) {
            problems << QStringLiteral("合并没有完成：") + text(failure);
        }
    }
    progress.reset();
    showAddedRecords(wasEmpty, lost);
    QString report = QStringLiteral("合并了 %1 个备份文件：%2 条新记录，%3 条记录已在档案中。")
                         .arg(merged)
                         .arg(newRecords)
                         .arg(knownRecords);
    if (already > 0) {
        report += QStringLiteral("\n%1 个备份文件本档案已有。").arg(already);
    }
    if (!lost.isEmpty()) {
        report += QLatin1Char('\n') + lost +
                  QStringLiteral("\n正在合并的备份文件没有存入，其余的没有合并。");
    }
    const FailureNotice notice = failureNotice(report, problems);
    toolkit_.showNotice(this, notice.prompt, notice.details);
}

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
}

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

void ArchiveWindow::viewSelected() {
    const std::vector<int> rows = selectedRows();
    const QModelIndex current = table_->currentIndex();
    const int row = current.isValid() && std::binary_search(rows.begin(), rows.end(), current.row())
                        ? current.row()
                        : (rows.empty() ? -1 : rows.front());
    std::optional<TestRecord> record = row >= 0 ? model_->record(row) : std::nullopt;
    if (record) {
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
    QProgressDialog progress(QStringLiteral("正在导出试验报告…"), QStringLiteral("取消"), 0,
                             static_cast<int>(records.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QStringList problems;
    const ReportBatch batch{
        .templateFile = reports_.templateFile,
        .folder = reports_.reportFolder,
        .startOffice = startOffice_,
        .goOn =
            [&progress] {
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
        .written =
            [&progress](std::size_t record, const std::vector<std::string>&) {
                progress.setValue(static_cast<int>(record) + 1);
            },
        .failed =
            [&progress, &problems, &records](std::size_t record, const std::string& failure) {
                problems << QString::fromStdString(testReportName(records[record])) +
                                QStringLiteral("：") + QString::fromStdString(failure);
                progress.setValue(static_cast<int>(record) + 1);
            },
    };
    const ReportBatchOutcome outcome = [&] {
        const BusyScope busy(*this);
        return writeReports(batch, records);
    }();
    progress.reset();
    if (outcome.end == ReportBatchOutcome::End::notStarted) {
        toolkit_.showNotice(
            this, QString::fromStdString(reportNotExportedMessage(outcome.whyNotStarted)));
        return;
    }
    QString report =
        QStringLiteral("导出了 %1 份试验报告，保存在 %2")
            .arg(outcome.written)
            .arg(QDir::toNativeSeparators(QString::fromStdString(reports_.reportFolder)));
    if (outcome.end == ReportBatchOutcome::End::stopped) {
        report += QStringLiteral("\n已取消：其余的报告没有导出。");
    }
    if (!problems.isEmpty()) {
        report += QStringLiteral("\n没有导出的报告：");
    }
    const FailureNotice notice = failureNotice(report, problems);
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
    if (QFileInfo(*path).suffix().isEmpty()) {
        *path += QStringLiteral(".csv");
    }
    try {
        const std::unique_ptr<TableFile> table = tableFileFor(*path);
        if (!writeTable(*table, rows)) {
            toolkit_.showNotice(this, QStringLiteral("已取消：表格没有保存。"));
            return;
        }
        toolkit_.showNotice(this, QStringLiteral("表格已保存：%1（%2 条记录）")
                                      .arg(QDir::toNativeSeparators(*path))
                                      .arg(rows.size()));
    } catch (const OperatorFailure& failure) {
        toolkit_.showNotice(this, text(failure));
        if (model_ && !model_->answered()) {
            archiveLost(text(failure));
        }
    }
}

bool ArchiveWindow::writeTable(TableFile& table, const std::vector<int>& rows) {
    const BusyScope busy(*this);
    const auto& columns = recordTableColumns();
    table.header({columns.begin(), columns.end()});
    const int total = static_cast<int>(rows.size());
    // The rows, then the file's completion as one step more.
    const std::unique_ptr<ProgressBox> progress =
        toolkit_.showProgress(this, QStringLiteral("正在导出表格…"), total + 1);
    for (int done = 0; done < total; ++done) {
        // The window answers between pages of rows, however many there are.
        if (done % tableRowsBetweenEvents == 0 && !progress->advance(done)) {
            return false;
        }
        table.row(model_->rowCells(rows[static_cast<std::size_t>(done)]));
    }
    if (!model_->answered()) {
        throw OperatorFailure("无法读取试验记录档案，表格没有保存。");
    }
    if (!progress->advance(total)) {
        return false;
    }
    // A workbook is compressed as it is completed, for seconds with a million rows: the window
    // answers meanwhile. The completion cannot be stopped; a cancel then goes unanswered.
    std::future<void> finishing = std::async(std::launch::async, [&table] { table.finish(); });
    while (finishing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
           progress->advance(total)) {
    }
    finishing.get();
    progress->advance(total + 1);
    return true;
}

void ArchiveWindow::dragEnterEvent(QDragEnterEvent* event) {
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
