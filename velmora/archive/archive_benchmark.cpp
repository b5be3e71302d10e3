// The archive's speed goals, measured with SQLite in the user's usual setting (WAL, synchronous
// FULL). Run by hand (README: "record archive"); the searches run on the large archive that
// VELMORA_LARGE_ARCHIVE names (benchmark-archive.sh builds one by adding backups), or on one
// written at once when it names none.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "archive/archive.h"
#include "support/large_archive.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

// Full backup files of distinct tests, written once for all benchmarks by the bulk generator.
class Backups {
  public:
    static constexpr int count = 40;

    static const Backups& shared() {
        static const Backups backups;
        return backups;
    }
    QString file(int number) const {
        return QString::fromStdString(
            (folder_.path() / ("backup-" + std::to_string(number) + ".rcp")).string());
    }

  private:
    Backups() {
        const std::string command = std::string(MAKE_BULK_RCP) + " " + folder_.path().string() +
                                    " " + std::to_string(count);
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
    }
    testing::ScratchFolder folder_;
};

void addNewBackupOf3200Records(benchmark::State& state) {
    testing::ScratchFolder folder;
    Archive archive(ArchiveLocation::sqlite(
                        QString::fromStdString((folder.path() / "archive.sqlite").string())),
                    Archive::Access::createWhenMissing);
    int next = 1;
    for (auto _ : state) {
        if (next > Backups::count) {
            state.SkipWithError("more iterations than backup files");
            break;
        }
        const AddOutcome added = archive.addBackupFile(Backups::shared().file(next++));
        if (added.newRecords != 3200) {
            state.SkipWithError("the backup was not new");
        }
    }
}
BENCHMARK(addNewBackupOf3200Records)->Iterations(Backups::count)->Unit(benchmark::kMillisecond);

void addBackupAddedBefore(benchmark::State& state) {
    testing::ScratchFolder folder;
    Archive archive(ArchiveLocation::sqlite(
                        QString::fromStdString((folder.path() / "archive.sqlite").string())),
                    Archive::Access::createWhenMissing);
    archive.addBackupFile(Backups::shared().file(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(archive.addBackupFile(Backups::shared().file(1)).alreadyAdded);
    }
}
BENCHMARK(addBackupAddedBefore)->Unit(benchmark::kMillisecond);

// The large archive, opened once.
Archive* largeArchive() {
    static const std::unique_ptr<Archive> archive = std::make_unique<Archive>(
        ArchiveLocation::sqlite(testing::largeArchiveFile(MAKE_LARGE_ARCHIVE)),
        Archive::Access::existingOnly);
    return archive.get();
}

// A search's count and first rows, newest first.
void search(benchmark::State& state, const RecordFilter& filter) {
    Archive* archive = largeArchive();
    for (auto _ : state) {
        benchmark::DoNotOptimize(archive->countRecords(filter));
        benchmark::DoNotOptimize(
            archive->findRecords(filter, {RecordOrderKey::time, true}, {}, 100));
    }
}

// What the window asks first: the count and the first rows of everything.
void firstRowsOfEverything(benchmark::State& state) {
    search(state, {});
}
BENCHMARK(firstRowsOfEverything)->Unit(benchmark::kMillisecond);

// A year of tests and a feeder's number.
void dateRangeAndNumber(benchmark::State& state) {
    RecordFilter filter;
    filter.from = QDate(2010, 1, 1);
    filter.to = QDate(2010, 12, 31);
    filter.numberPart1 = 500;
    search(state, filter);
}
BENCHMARK(dateRangeAndNumber)->Unit(benchmark::kMillisecond);

// A wide date range alone: most of the archive matches.
void wideDateRange(benchmark::State& state) {
    RecordFilter filter;
    filter.from = QDate(2005, 1, 1);
    filter.to = QDate(2020, 12, 31);
    search(state, filter);
}
BENCHMARK(wideDateRange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
