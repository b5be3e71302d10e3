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
#include <map>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "support/bulk_objects.h"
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

// Adds `files` new backups to a new archive at each iteration, with the 1,000 objects of the large
// archive claiming numbers in it when `withObjects`; a failure ends the benchmark with its
// message, so that the server is still stopped.
void addNewBackups(benchmark::State& state, Engine engine, int files, bool withObjects = false) {
    const Backups& backups = Backups::shared();
    testing::ScratchFolder folder;
    const std::optional<ArchiveLocation> location = newArchive(engine, folder, state);
    if (!location) {
        return;
    }
    try {
        Archive archive(*location, Archive::Access::createWhenMissing);
        for (int number = 1; withObjects && number <= bulk::objectCount; ++number) {
            archive.addTestObject(bulk::testObject(number));
        }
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

// The same with 1,000 objects claiming numbers: nearly every new test is assigned as it is added.
// Goal: at most 1.2 times the add without objects.
void addNewBackupOf3200RecordsWithClaims(benchmark::State& state, Engine engine) {
    addNewBackups(state, engine, 1, true);
}
BENCHMARK_CAPTURE(addNewBackupOf3200RecordsWithClaims, SQLite, Engine::sqlite)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(addNewBackupOf3200RecordsWithClaims, PostgreSQL, Engine::postgresql)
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

// An archive the benchmark made or was named, opened once.
Archive* openedOnce(const std::string& file) {
    static std::map<std::string, std::unique_ptr<Archive>> opened;
    std::unique_ptr<Archive>& archive = opened[file];
    if (!archive) {
        archive = std::make_unique<Archive>(ArchiveLocation::sqlite(QString::fromStdString(file)),
                                            Archive::Access::existingOnly);
    }
    return archive.get();
}

// A search's count and first rows, newest first, with how many it matched.
void search(benchmark::State& state, Archive& archive, const RecordFilter& filter) {
    qint64 count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count = archive.countRecords(filter));
        benchmark::DoNotOptimize(
            archive.findRecords(filter, {RecordOrderKey::time, true}, {}, 100));
    }
    state.counters["matches"] = static_cast<double>(count);
}

// Among the large archive's records.
void search(benchmark::State& state, const RecordFilter& filter) {
    search(state, *openedOnce(testing::largeArchiveFile(MAKE_LARGE_ARCHIVE).toStdString()), filter);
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

// The large archive with 1,000 objects claiming numbers on either engine: the file itself, or
// that file merged once into a database of the benchmark's PostgreSQL server (minutes), kept for
// the rest of the run. Nothing when there is no server.
Archive* largeArchiveWithObjects(Engine engine, benchmark::State& state) {
    const QString file = testing::largeArchiveWithObjectsFile(MAKE_LARGE_ARCHIVE);
    if (engine == Engine::sqlite) {
        return openedOnce(file.toStdString());
    }
    static std::unique_ptr<Archive> merged;
    if (!merged) {
        const testing::ScratchFolder unused;
        const std::optional<ArchiveLocation> location = newArchive(engine, unused, state);
        if (!location) {
            return nullptr;
        }
        auto archive = std::make_unique<Archive>(*location, Archive::Access::createWhenMissing);
        mergeArchive(*archive, ArchiveLocation::sqlite(file), {});
        // The planner's statistics, as the server's autovacuum would make them after a while.
        std::string whyNot;
        testing::PostgresServer::shared(whyNot)->runSql(location->postgres.database.toStdString(),
                                                        "VACUUM ANALYZE");
        merged = std::move(archive);
    }
    return merged.get();
}

// A search among the objects' archive. Goals: by object at most 50 ms, by verdict at most
// 500 ms.
void searchAmongObjects(benchmark::State& state, Engine engine, const RecordFilter& filter) {
    if (Archive* archive = largeArchiveWithObjects(engine, state)) {
        search(state, *archive, filter);
    }
}

// The searches, each on both engines.
#define ON_BOTH_ENGINES(function)                                                       \
    BENCHMARK_CAPTURE(function, SQLite, Engine::sqlite)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(function, PostgreSQL, Engine::postgresql)->Unit(benchmark::kMillisecond)

// One object's tests (about 1,002 of them).
void firstPageOfAnObject(benchmark::State& state, Engine engine) {
    RecordFilter filter;
    filter.object = bulk::objectName(502);
    searchAmongObjects(state, engine, filter);
}
ON_BOTH_ENGINES(firstPageOfAnObject);

// The same object's tests that failed.
void firstPageOfAnObjectsFailures(benchmark::State& state, Engine engine) {
    RecordFilter filter;
    filter.object = bulk::objectName(503);
    filter.verdict = VerdictKind::failed;
    searchAmongObjects(state, engine, filter);
}
ON_BOTH_ENGINES(firstPageOfAnObjectsFailures);

// Every test of a verdict, among the whole archive.
RecordFilter ofVerdict(VerdictKind verdict) {
    RecordFilter filter;
    filter.verdict = verdict;
    return filter;
}
void firstPageOfFailures(benchmark::State& state, Engine engine) {
    searchAmongObjects(state, engine, ofVerdict(VerdictKind::failed));
}
ON_BOTH_ENGINES(firstPageOfFailures);
void firstPageOfPasses(benchmark::State& state, Engine engine) {
    searchAmongObjects(state, engine, ofVerdict(VerdictKind::passed));
}
ON_BOTH_ENGINES(firstPageOfPasses);
void firstPageOfNoRequirement(benchmark::State& state, Engine engine) {
    searchAmongObjects(state, engine, ofVerdict(VerdictKind::noRequirement));
}
ON_BOTH_ENGINES(firstPageOfNoRequirement);

// The tests of no object, and a verdict within a year.
void firstPageOfNoObject(benchmark::State& state, Engine engine) {
    RecordFilter filter;
    filter.object = QString();
    searchAmongObjects(state, engine, filter);
}
ON_BOTH_ENGINES(firstPageOfNoObject);

void firstPageOfAVerdictInAYear(benchmark::State& state, Engine engine) {
    RecordFilter filter;
    filter.from = QDate(2010, 1, 1);
    filter.to = QDate(2010, 12, 31);
    filter.verdict = VerdictKind::failed;
    searchAmongObjects(state, engine, filter);
}
ON_BOTH_ENGINES(firstPageOfAVerdictInAYear);

// Claims that match about 10,020 held tests, by a new object and by an object that is there
// already (object set --number), each undone again outside the timing. Goal: at most 1 s.
void claimTenThousandHeldTests(benchmark::State& state, Engine engine, bool byAChange) {
    Archive* archive = largeArchiveWithObjects(engine, state);
    if (archive == nullptr) {
        return;
    }
    try {
        const TestObject claiming = bulk::tenThousandTestsObject();
        const TestObject before = *archive->testObject(bulk::objectName(1000));
        TestObject changed = before;
        changed.claims.insert(changed.claims.end(), claiming.claims.begin(), claiming.claims.end());
        qint64 taken = 0;
        for (auto _ : state) {
            taken = byAChange ? archive->changeTestObject(before.name, changed)
                              : archive->addTestObject(claiming);
            state.PauseTiming();
            if (byAChange) {
                archive->changeTestObject(before.name, before);
            } else {
                archive->removeTestObject(claiming.name);
            }
            state.ResumeTiming();
        }
        state.counters["taken"] = static_cast<double>(taken);
    } catch (const OperatorFailure& failure) {
        state.SkipWithError(failure.what());
    }
}
BENCHMARK_CAPTURE(claimTenThousandHeldTests, newObject / SQLite, Engine::sqlite, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(claimTenThousandHeldTests, newObject / PostgreSQL, Engine::postgresql, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(claimTenThousandHeldTests, change / SQLite, Engine::sqlite, true)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(claimTenThousandHeldTests, change / PostgreSQL, Engine::postgresql, true)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
