// The archive's speed goals, measured with SQLite in the user's usual setting (WAL, synchronous
// FULL) and with a team's PostgreSQL: a server the benchmark starts itself in a scratch folder
// (its defaults, which wait for the disk at every commit as SQLite's setting does), stopped at
// its end. Run by hand (README: "record archive"); the searches run on the large archive that
// VELMORA_LARGE_ARCHIVE names (benchmark-archive.sh builds one by adding backups), or on one
// written at once when it names none.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "support/large_archive.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

using Engine = ArchiveLocation::Engine;

// Full backup files of distinct tests, written once for all benchmarks by the bulk generator.
class Backups {
  public:
    static constexpr int count = 300;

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

// A new, empty archive: a file in `folder`, or a database of its own on the benchmark's server.
std::optional<ArchiveLocation> newArchive(Engine engine, const testing::ScratchFolder& folder,
                                          benchmark::State& state) {
    if (engine == Engine::sqlite) {
        return ArchiveLocation::sqlite(
            QString::fromStdString((folder.path() / "archive.sqlite").string()));
    }
    std::string whyNot;
    testing::PostgresServer* server = testing::PostgresServer::shared(whyNot);
    if (server == nullptr) {
        state.SkipWithError(("no PostgreSQL server: " + whyNot).c_str());
        return std::nullopt;
    }
    ArchiveLocation location;
    location.engine = Engine::postgresql;
    location.postgres = {QString::fromStdString(server->socketFolder()),
                         testing::PostgresServer::port,
                         QString::fromStdString(server->newDatabase()),
                         testing::PostgresServer::user,
                         {}};
    return location;
}

// Adds `files` new backups to a new archive at each iteration; a failure ends the benchmark with
// its message, so that the server is still stopped.
void addNewBackups(benchmark::State& state, Engine engine, int files) {
    const Backups& backups = Backups::shared();
    testing::ScratchFolder folder;
    const std::optional<ArchiveLocation> location = newArchive(engine, folder, state);
    if (!location) {
        return;
    }
    try {
        Archive archive(*location, Archive::Access::createWhenMissing);
        int next = 1;
        for (auto _ : state) {
            for (int file = 0; file < files; ++file) {
                if (next > Backups::count) {
                    state.SkipWithError("more iterations than backup files");
                    return;
                }
                if (archive.addBackupFile(backups.file(next++)).newRecords != 3200) {
                    state.SkipWithError("the backup was not new");
                    return;
                }
            }
        }
    } catch (const OperatorFailure& failure) {
        state.SkipWithError(failure.what());
    }
}

// 40 backups, one after the other, into an archive that grows to 128,000 records.
void addNewBackupOf3200Records(benchmark::State& state, Engine engine) {
    addNewBackups(state, engine, 1);
}
BENCHMARK_CAPTURE(addNewBackupOf3200Records, SQLite, Engine::sqlite)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addNewBackupOf3200Records, PostgreSQL, Engine::postgresql)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// 960,000 records into a new archive.
void addThreeHundredBackups(benchmark::State& state, Engine engine) {
    addNewBackups(state, engine, Backups::count);
}
BENCHMARK_CAPTURE(addThreeHundredBackups, SQLite, Engine::sqlite)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(addThreeHundredBackups, PostgreSQL, Engine::postgresql)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void addBackupAddedBefore(benchmark::State& state, Engine engine) {
    const Backups& backups = Backups::shared();
    testing::ScratchFolder folder;
    const std::optional<ArchiveLocation> location = newArchive(engine, folder, state);
    if (!location) {
        return;
    }
    try {
        Archive archive(*location, Archive::Access::createWhenMissing);
        archive.addBackupFile(backups.file(1));
        for (auto _ : state) {
            benchmark::DoNotOptimize(archive.addBackupFile(backups.file(1)).alreadyAdded);
        }
    } catch (const OperatorFailure& failure) {
        state.SkipWithError(failure.what());
    }
}
BENCHMARK_CAPTURE(addBackupAddedBefore, SQLite, Engine::sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addBackupAddedBefore, PostgreSQL, Engine::postgresql)
    ->Unit(benchmark::kMillisecond);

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
