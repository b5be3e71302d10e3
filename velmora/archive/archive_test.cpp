// The archive's cases, each run against SQLite in a scratch folder and against a PostgreSQL
// server of the test's own.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/archive.h"
#include "archive/archive_failure.h"
#include "record/record_encoder.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::PostgresServer;
using Engine = ArchiveLocation::Engine;

// Set inside the mount namespace in which the full-disk case runs again.
constexpr const char* fullDiskVariable = "VELMORA_ARCHIVE_FULL_DISK";

// Tests numbered first, first + 1, ...: distinct records, the number parts telling them apart.
std::vector<RecordFields> numbered(int first, int count) {
    std::vector<RecordFields> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[static_cast<std::size_t>(i)].numberPart1 =
            static_cast<std::uint16_t>((first + i) / 1000);
        records[static_cast<std::size_t>(i)].numberPart2 =
            static_cast<std::uint16_t>((first + i) % 1000);
    }
    return records;
}

// The SHA-256 of an SQLite archive; nothing for a PostgreSQL one.
QByteArray fileDigest(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class ArchiveCases : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        const char* fullDisk = std::getenv(fullDiskVariable);
        archiveFolder_ = fullDisk != nullptr ? std::filesystem::path(fullDisk) : scratch_.path();
        if (GetParam() == Engine::sqlite) {
            location_ = ArchiveLocation::sqlite(path(archiveFolder_ / "archive.sqlite"));
            return;
        }
        std::string whyNot;
        server_ = PostgresServer::shared(whyNot);
        if (server_ == nullptr) {
            GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
        }
        database_ = server_->newDatabase();
        location_.engine = Engine::postgresql;
        location_.postgres = {QString::fromStdString(server_->socketFolder()),
                              PostgresServer::port,
                              QString::fromStdString(database_),
                              PostgresServer::user,
                              {}};
    }

    static QString path(const std::filesystem::path& p) {
        return QString::fromStdString(p.string());
    }

    QString backup(const std::string& name, const std::vector<RecordFields>& records) const {
        const auto file = scratch_.path() / name;
        const auto bytes = backupFileBytes(records);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(file);
    }

    // A statement on the archive's database behind the program's back.
    void execute(const QString& sql) const {
        if (GetParam() == Engine::postgresql) {
            ASSERT_TRUE(server_->runSql(database_, sql.toStdString()));
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "behind");
            db.setDatabaseName(location_.sqliteFile);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql));
        }
        QSqlDatabase::removeDatabase("behind");
    }

    QStringList probeArguments() const {
        if (GetParam() == Engine::sqlite) {
            return {"--sqlite", location_.sqliteFile};
        }
        const PostgresArchive& p = location_.postgres;
        return {"--postgres", p.host, QString::number(p.port), p.database, p.user};
    }

    // rcparchive on this archive: named by --archive, or configured in velmora.conf.
    int rcparchive(QStringList args, QString& output) const {
        QProcess process;
        if (GetParam() == Engine::sqlite) {
            args.prepend(location_.sqliteFile);
            args.prepend("--archive");
        } else {
            const auto config = scratch_.path() / "config";
            std::filesystem::create_directories(config / "velmora");
            const PostgresArchive& p = location_.postgres;
            std::ofstream(config / "velmora" / "velmora.conf")
                << "[archive]\nhost=" << p.host.toStdString() << "\nport=" << p.port
                << "\ndatabase=" << p.database.toStdString() << "\nuser=" << p.user.toStdString()
                << "\n";
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_CONFIG_HOME", path(config));
            process.setProcessEnvironment(environment);
        }
        process.start(RCPARCHIVE, args);
        process.waitForFinished(120000);
        output =
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    testing::ScratchFolder scratch_;
    std::filesystem::path archiveFolder_;
    PostgresServer* server_ = nullptr;
    std::string database_;
    ArchiveLocation location_;
};

TEST_P(ArchiveCases, TheSameTestInSeveralBackupsIsStoredOnce) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    const AddOutcome first = archive.addBackupFile(backup("first.rcp", numbered(0, 3)));
    const AddOutcome second = archive.addBackupFile(backup("second.rcp", numbered(1, 4)));
    auto twice = numbered(7, 1);
    twice.push_back(twice.front());
    const AddOutcome third = archive.addBackupFile(backup("third.rcp", twice));

    EXPECT_EQ(first.newRecords, 3);
    EXPECT_EQ(second.newRecords, 2);
    EXPECT_EQ(second.knownRecords, 2);
    EXPECT_EQ(third.newRecords, 1);
    EXPECT_EQ(third.knownRecords, 1);
    EXPECT_EQ(archive.countRecords({}), 6);
    RecordFilter secondTest;
    secondTest.numberPart2 = 1;
    const auto found = archive.findRecords(secondTest, {}, 0, 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].backupName, "first.rcp");
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.backups, 3);
    EXPECT_EQ(check.links, 9);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
}

TEST_P(ArchiveCases, AFileAddedBeforeIsKnownByItsHashUnderAnyName) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    const QString file = backup("day.rcp", numbered(0, 5));
    archive.addBackupFile(file);
    QFile::copy(file, path(scratch_.path() / "copy.rcp"));

    EXPECT_TRUE(archive.addBackupFile(file).alreadyAdded);
    EXPECT_TRUE(archive.addBackupFile(path(scratch_.path() / "copy.rcp")).alreadyAdded);
    EXPECT_EQ(archive.check().backups, 1);
    EXPECT_EQ(archive.countRecords({}), 5);
}

TEST_P(ArchiveCases, ADamagedFileAddsTheRecordsBeforeTheDamageAndSaysWhere) {
    auto records = numbered(0, 7);
    records[5].hour = 100;  // too wide for its column: the list ends before it
    Archive archive(location_, Archive::Access::createWhenMissing);
    const AddOutcome added = archive.addBackupFile(backup("damaged.rcp", records));

    EXPECT_EQ(added.newRecords, 5);
    ASSERT_TRUE(added.stoppedAt);
    EXPECT_NE(added.stoppedAt->find("第 6 条"), std::string::npos) << *added.stoppedAt;
    EXPECT_EQ(archive.countRecords({}), 5);
}

TEST_P(ArchiveCases, SearchesFilterAndOrderInTheDatabase) {
    std::vector<RecordFields> records = numbered(0, 6);
    const std::uint16_t days[] = {101, 215, 215, 216, 1231, 1231};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].year = 2026;
        records[i].monthDay = days[i];
        records[i].mode = i % 2;
        records[i].outcome = static_cast<std::uint8_t>(i == 4 ? 7 : i % 3);
        records[i].testVoltage = static_cast<std::uint16_t>(1000 + 100 * (5 - i));
    }
    records[2].numberPart1 = 12;
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("year.rcp", records));

    struct Search {
        RecordFilter filter;
        std::vector<int> numbers;  // numberPart2 of what is found, by test voltage
    };
    const auto filter = [](auto set) {
        RecordFilter f;
        set(f);
        return f;
    };
    const Search searches[] = {
        {{}, {5, 4, 3, 2, 1, 0}},
        {filter([](RecordFilter& f) { f.from = f.to = QDate(2026, 2, 15); }), {2, 1}},
        {filter([](RecordFilter& f) { f.from = QDate(2026, 2, 16); }), {5, 4, 3}},
        {filter([](RecordFilter& f) { f.to = QDate(2026, 2, 15); }), {2, 1, 0}},
        {filter([](RecordFilter& f) { f.numberPart1 = 12; }), {2}},
        {filter([](RecordFilter& f) { f.numberPart1 = 0, f.numberPart2 = 3; }), {3}},
        {filter([](RecordFilter& f) { f.mode = 1; }), {5, 3, 1}},
        {filter([](RecordFilter& f) { f.outcome = 1; }), {1}},
        {filter([](RecordFilter& f) {
             f.from = QDate(2026, 2, 1);
             f.numberPart1 = 12;
         }),
         {2}},
    };
    for (const Search& search : searches) {
        std::vector<int> found;
        for (const ArchivedRecord& r :
             archive.findRecords(search.filter, {RecordOrderKey::testVoltage, false}, 0, 100)) {
            found.push_back(static_cast<unsigned char>(r.raw[12]));
        }
        EXPECT_EQ(found, search.numbers);
        EXPECT_EQ(archive.countRecords(search.filter), static_cast<qint64>(search.numbers.size()));
    }
    const auto page = archive.findRecords({}, {RecordOrderKey::time, true}, 1, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(page[0].raw[12]), 4);
}

TEST_P(ArchiveCases, AForeignDatabaseIsNamedAndLeftAlone) {
    if (GetParam() == Engine::sqlite) {
        std::ofstream(location_.sqliteFile.toStdString()) << "the operator's notes\n";
    } else {
        execute("CREATE TABLE customers (name TEXT)");
    }
    const QByteArray before = fileDigest(location_.sqliteFile);
    try {
        Archive archive(location_, Archive::Access::createWhenMissing);
        FAIL() << "opened a foreign database";
    } catch (const ArchiveFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("不是试验记录档案"), std::string::npos);
        EXPECT_NE(std::string(failure.what()).find(location_.describe().toStdString()),
                  std::string::npos);
    }
    if (GetParam() == Engine::sqlite) {
        EXPECT_EQ(fileDigest(location_.sqliteFile), before);
    } else {
        execute("SELECT name FROM customers");
    }
}

TEST_P(ArchiveCases, ANewerArchiveIsRefusedAndNotChanged) {
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("a.rcp", numbered(0, 2)));
    }
    execute("UPDATE archive_info SET value = '2' WHERE name = 'schema_version'");
    const QByteArray before = fileDigest(location_.sqliteFile);
    try {
        Archive archive(location_, Archive::Access::existingOnly);
        FAIL() << "opened an archive of a newer program";
    } catch (const ArchiveFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("版本是 2"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(fileDigest(location_.sqliteFile), before);
}

TEST_P(ArchiveCases, TwoProgramsAddingOverlappingBackupsAtOnceLoseAndDoubleNothing) {
    { Archive create(location_, Archive::Access::createWhenMissing); }
    const QString morning = backup("morning.rcp", numbered(0, 1600));
    const QString evening = backup("evening.rcp", numbered(800, 1600));
    QProcess programs[2];
    const QString files[2] = {morning, evening};
    for (int i = 0; i < 2; ++i) {
        programs[i].start(ARCHIVE_ADD_PROBE, probeArguments() << "--wait" << files[i]);
        ASSERT_TRUE(programs[i].waitForReadyRead(60000));
        ASSERT_EQ(programs[i].readLine().trimmed(), "ready");
    }
    for (QProcess& program : programs) {
        program.write("go\n");
    }
    for (QProcess& program : programs) {
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    Archive archive(location_, Archive::Access::existingOnly);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.records, 2400);
    EXPECT_EQ(check.links, 3200);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
}

TEST_P(ArchiveCases, AKilledAddLeavesTheArchiveAsBefore) {
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("a.rcp", numbered(0, 3)));
    }
    QProcess adding;
    adding.start(ARCHIVE_ADD_PROBE,
                 probeArguments() << "--stop-midway" << backup("full.rcp", numbered(3, 3200)));
    ASSERT_TRUE(adding.waitForReadyRead(60000));
    ASSERT_EQ(adding.readLine().trimmed(), "adding");
    adding.kill();
    adding.waitForFinished();

    QString output;
    EXPECT_EQ(rcparchive({"check"}, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("records: 3\n")) << output.toStdString();
    EXPECT_TRUE(output.endsWith("ok\n")) << output.toStdString();
    QString listed;
    EXPECT_EQ(rcparchive({"list", "--number", "-4"}, listed), 0);
    EXPECT_TRUE(listed.isEmpty()) << listed.toStdString();
}

TEST_P(ArchiveCases, AFullDiskFailsTheAddAndLeavesTheArchiveWhole) {
    if (std::getenv(fullDiskVariable) == nullptr) {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a tmpfs in a mount namespace needs root";
        }
        // This case again, in a mount namespace where the archive lies on a small tmpfs.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string suite =
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        const std::string folder = scratch_.path().string();
        const std::string command = "unshare -m sh -c 'mount -t tmpfs -o size=384k none " + folder +
                                    " || exit 77; " + fullDiskVariable + "=" + folder + " exec " +
                                    QCoreApplication::applicationFilePath().toStdString() +
                                    " --gtest_filter=" + suite + "." + name + "' 2>&1";
        std::string output;
        std::FILE* run = popen(command.c_str(), "r");
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, run)) > 0;) {
            output.append(chunk, got);
        }
        const int status = pclose(run);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "no tmpfs could be mounted in a mount namespace";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    if (GetParam() == Engine::postgresql) {
        // The database's files on the tmpfs; the server's own journal stays where it was.
        const auto tablespace = archiveFolder_ / "tablespace";
        std::filesystem::create_directory(tablespace);
        server_->handOver(tablespace);
        ASSERT_TRUE(server_->runSql(
            database_, "CREATE TABLESPACE full_disk LOCATION '" + tablespace.string() + "'"));
        ASSERT_TRUE(server_->runSql(
            database_, "ALTER DATABASE " + database_ + " SET default_tablespace = full_disk"));
    }
    {
        Archive archive(location_, Archive::Access::createWhenMissing);
        archive.addBackupFile(backup("small.rcp", numbered(0, 36)));
        try {
            archive.addBackupFile(backup("big.rcp", numbered(36, 3200)));
            FAIL() << "a full disk took 3200 records";
        } catch (const ArchiveFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find("磁盘已满"), std::string::npos)
                << failure.what();
        }
    }
    Archive archive(location_, Archive::Access::existingOnly);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.records, 36);
    EXPECT_EQ(check.backups, 1);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
    EXPECT_EQ(archive.countRecords({}), 36);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveCases,
                         ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                             return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace velmora
