#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive_location.h"
#include "office/office_automation.h"
#include "report/report_locations.h"
#include "viewer/detail_window_opener.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace velmora {

class Archive;
class ArchiveModel;
class RecordFilterBar;
class TestObjectPanel;
class Toolkit;

// The window "试验记录档案" of velmora-archive: adds backup files to the record archive, finds
// its records by date, number, mode, outcome, test object and verdict, keeps the lab's test
// objects beside them, and shows, prints and exports them. An archive
// that cannot be reached is told in place of the records and tried again, on a timer and on the
// operator's word, until it answers.
class ArchiveWindow final : public QWidget {
    Q_OBJECT

  public:
    ArchiveWindow(Toolkit& toolkit, const std::function<ArchiveLocation()>& location,
                  ReportLocations reports, OfficeStarter startOffice);
    ~ArchiveWindow() override;

    // The commands behind the buttons, and a drop of files or folders.
    void addBackupFiles();  // "添加备份文件…"
    void addFolder();       // "添加文件夹…"
    void addPaths(const QStringList& paths);
    void viewSelected();   // "查看"
    void exportReports();  // "导出试验报告"
    void exportTable();    // "导出表格…"
    void reconnect();      // "重新连接"
    // "归入所选试品" and "移出试品": the selected tests assigned by hand to the object selected
    // in the object list, or to none.
    void assignSelected();
    void unassignSelected();
    // "合并其他档案…": every test of another archive, chosen in the file dialog.
    void mergeOtherArchive();

    ArchiveModel* model() const { return model_.get(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildControls();
    // Opens the archive and shows its records, or tells why it cannot and tries again later.
    void openArchive();
    // Lets go of an archive that stopped answering, and tells so.
    void archiveLost(const QString& reason);
    void showUnreachable(const QString& reason);
    void enableCommands();
    void applyFilter();
    void showCounts();
    // The table and the counts again after an add or a merge; the archive let go of instead when
    // the connection was `lost` on the way.
    void showAddedRecords(bool wasEmpty, const QString& lost);
    std::vector<int> selectedRows() const;
    // The objects the filter offers, as the object list holds them.
    void offerObjects();
    // The tests' objects and verdicts again, after objects or assignments changed.
    void showObjectChanges();
    void assignSelectedTo(const std::optional<QString>& object);

    Toolkit& toolkit_;
    std::function<ArchiveLocation()> locate_;
    ArchiveLocation location_;
    ReportLocations reports_;
    OfficeStarter startOffice_;
    std::unique_ptr<Archive> archive_;
    std::unique_ptr<ArchiveModel> model_;
    DetailWindowOpener detailWindow_;
    RecordTable shownRecord_;
    bool toldReadOnly_ = false;
    // An add, merge or export runs, and its progress lets the window answer: no other command,
    // sort or filter starts meanwhile, and a lost archive is left to it to find.
    class BusyScope;
    bool busy_ = false;
    bool filterWaiting_ = false;  // a filter changed while busy, applied after
    QTimer retry_;
    std::chrono::seconds retryDelay_;

    RecordFilterBar* filterBar_ = nullptr;
    QSplitter* records_ = nullptr;  // the object list beside the table
    TestObjectPanel* objects_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* counts_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    std::vector<QPushButton*> recordCommands_;  // those that need records: view and export
    QWidget* unreachable_ = nullptr;            // shown instead of the table
    QLabel* unreachableReason_ = nullptr;
    QPushButton* merge_ = nullptr;
};

}  // namespace velmora
