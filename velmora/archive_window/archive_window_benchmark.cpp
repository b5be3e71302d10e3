// The window's speed goals on a million records, run by hand (README: "record archive"): the
// first rows of every order the table offers, a jump to its last rows and to its middle, and the
// table export of every record. On the archive of support/large_archive.h.
#include <QApplication>
#include <QFile>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "archive/archive.h"
#include "archive_window/archive_model.h"
#include "archive_window/archive_window.h"
#include "support/large_archive.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"

namespace velmora {
namespace {

ArchiveLocation largeArchive() {
    return ArchiveLocation::sqlite(testing::largeArchiveFile(MAKE_LARGE_ARCHIVE));
}

// A new table sorted by a column, and the row it shows first after the sort: row 0, the last
// row or the middle one.
enum class Shown { first, last, middle };

void sortedTable(benchmark::State& state, int column, Qt::SortOrder order, Shown shown) {
    Archive archive(largeArchive(), Archive::Access::existingOnly);
    for (auto _ : state) {
        // The window counts once as it opens; a sort afterwards is what the operator waits for.
        state.PauseTiming();
        ArchiveModel model(archive);
        model.refresh();
        state.ResumeTiming();
        model.sort(column, order);
        const int row = shown == Shown::first  ? 0
                        : shown == Shown::last ? model.rowCount() - 1
                                               : model.rowCount() / 2;
        if (model.rowTexts(row).isEmpty()) {
            state.SkipWithError("no row");
        }
    }
}

void registerSortedTables() {
    const char* const names[] = {"number", "time", "mode", "outcome"};
    const std::pair<Shown, const char*> shownRows[] = {
        {Shown::first, "first"}, {Shown::last, "last"}, {Shown::middle, "middle"}};
    for (int column = 0; column < ArchiveModel::columns; ++column) {
        if (!ArchiveModel::sortable(column)) {
            continue;
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            for (const auto& [shown, shownName] : shownRows) {
                const std::string name =
                    std::string("sortedTable/") + names[column] +
                    (order == Qt::AscendingOrder ? "/ascending/" : "/descending/") + shownName +
                    "Row";
                benchmark::RegisterBenchmark(name.c_str(), sortedTable, column, order, shown)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// "导出表格…" of every record, as the operator does it: all rows selected, a file chosen.
void exportEveryRecord(benchmark::State& state, const char* name) {
    testing::ScratchFolder folder;
    testing::ScriptedToolkit toolkit;
    ArchiveWindow window(toolkit, largeArchive, {},
                         [] { return std::unique_ptr<OfficeAutomation>(); });
    const QString file = QString::fromStdString((folder.path() / name).string());
    for (auto _ : state) {
        window.findChild<QTableView*>()->selectAll();
        toolkit.saveChoices.push_back(file);
        window.exportTable();
        if (!toolkit.notices.last().startsWith(QStringLiteral("表格已保存"))) {
            state.SkipWithError(toolkit.notices.last().toStdString().c_str());
        }
        state.PauseTiming();
        state.counters["MB"] = double(QFile(file).size()) / 1e6;
        QFile::remove(file);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(exportEveryRecord, csv, "table.csv")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(exportEveryRecord, xlsx, "table.xlsx")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace velmora

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    velmora::registerSortedTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
