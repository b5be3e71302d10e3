// Merging another archive, each pair of engines: SQLite and a PostgreSQL server of the test's own
// on either side.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "record/record_encoder.h"
#include "support/child_process.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::PostgresServer;
using Engine = ArchiveLocation::Engine;

// Joins two record lists, so one backup's records can be written as one numbered run followed by
// another.
std::vector<RecordFields> operator+(std::vector<RecordFields> a,
                                    const std::vector<RecordFields>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A backup file by its name in the scratch folder; the same name is the same file.
struct Backup {
    // The name in the scratch folder. archiveOf writes the file only when it is missing, so a
    // later Backup with the same name reuses the first one's bytes and gets the same hash.
    const char* file;
    // The records the backup file is made of when it is first written.
    std::vector<RecordFields> records;
};

// What an archive holds, told apart from the ids it gave: each backup by its hash with its
// provenance and its records in list order, and each record with the hash of its first backup.
using ArchiveView = std::map<std::string, std::string>;

// Each instance runs with a pair of engines: first the archive merged into, then the archive
// merged from.
class MergeCases : public ::testing::TestWithParam<std::pair<Engine, Engine>> {
  protected:
    void SetUp() override {
        // Only a pair that uses PostgreSQL needs the shared server. Without a server such a pair
        // is skipped with the reason, while SQLite-only pairs still run.
        if (GetParam().first == Engine::postgresql || GetParam().second == Engine::postgresql) {
            std::string whyNot;
            server_ = PostgresServer::shared(whyNot);
            if (server_ == nullptr) {
                GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
            }
        }
    }

    QString inScratch(const std::string& name) const {
        return QString::fromStdString((scratch_.path() / name).string());
    }

    // A new, not yet made archive of the engine.
    ArchiveLocation newArchive(Engine engine) {
        // The counter gives each archive of a test its own name, such as archive_1.sqlite then
        // archive_2.sqlite. A PostgreSQL archive instead gets a new database on the shared server,
        // reached through its socket folder, with sslmode left empty.
        const std::string name = "archive_" + std::to_string(++archives_);
        if (engine == Engine::sqlite) {
            return ArchiveLocation::sqlite(inScratch(name + ".sqlite"));
        }
        ArchiveLocation location;
        location.engine = Engine::postgresql;
        location.postgres = {QString::fromStdString(server_->socketFolder()),
                             PostgresServer::port,
                             QString::fromStdString(server_->newDatabase()),
                             PostgresServer::user,
                             {}};
        return location;
    }

    ArchiveLocation archiveOf(Engine engine, const std::vector<Backup>& backups) {
        const ArchiveLocation location = newArchive(engine);
        // Opening with createWhenMissing makes the archive; each backup then goes in by the
        // ordinary add path.
        Archive archive(location, Archive::Access::createWhenMissing);
        for (const Backup& backup : backups) {
            const QString file = inScratch(backup.file);
            if (!QFile::exists(file)) {
                const auto bytes = backupFileBytes(backup.records);
                std::ofstream(file.toStdString(), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()));
            }
            archive.addBackupFile(file);
        }
        return location;
    }

    // How rcparchive names an archive: its SQLite file, or a velmora.conf of its own, written
    // to `config` or beside the archives.
    QString named(const ArchiveLocation& location, QString config = {}) {
        // An SQLite archive is named by its file and needs no configuration.
        if (location.engine == Engine::sqlite) {
            return location.sqliteFile;
        }
        if (config.isEmpty()) {
            config = inScratch(location.postgres.database.toStdString() + ".conf");
        }
        const PostgresArchive& p = location.postgres;
        // Writes only the keys archiveLocationIn accepts (no sslmode, no password), one per line
        // in an [archive] section.
        std::ofstream(config.toStdString())
            << "[archive]\nhost=" << p.host.toStdString() << "\nport=" << p.port
            << "\ndatabase=" << p.database.toStdString() << "\nuser=" << p.user.toStdString()
            << "\n";
        return config;
    }

    // rcparchive merge of `other` into `into`: its exit status, and its standard error, then
    // its standard output.
    int merge(const ArchiveLocation& into, const QString& other, QString& said) {
        QProcess process;
        QStringList args = {"merge", other};
        // An SQLite target is given by --archive. A PostgreSQL target is found as the user's own
        // velmora.conf, under a config folder that XDG_CONFIG_HOME points the child at.
        if (into.engine == Engine::sqlite) {
            args = QStringList{"--archive", into.sqliteFile} + args;
        } else {
            const std::filesystem::path config = scratch_.path() / "config";
            std::filesystem::create_directories(config / "velmora");
            named(into, QString::fromStdString((config / "velmora" / "velmora.conf").string()));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
            process.setProcessEnvironment(environment);
        }
        process.start(RCPARCHIVE, args);
        // After 240000 ms, four minutes, the child is killed and reaped, so a hung merge fails the
        // test instead of stalling it.
        if (!process.waitForFinished(240000)) {
            testing::signalProcess(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(10000);
            ADD_FAILURE() << "rcparchive merge did not end";
        }
        // Standard error comes before standard output in said; the tests only search it for text
        // or count matches.
        said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        // A crash or kill gives -1, so it never matches an exit code the program returns.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Runs `read` on a connection of the test's own, beside the program's.
    void behind(const ArchiveLocation& location, const std::function<void(QSqlDatabase&)>& read) {
        {
            // The connection lives in an inner block so that every QSqlDatabase handle is gone
            // before removeDatabase, which Qt needs in order to drop the connection named behind.
            QSqlDatabase db = QSqlDatabase::addDatabase(
                location.engine == Engine::sqlite ? "QSQLITE" : "QPSQL", "behind");
            if (location.engine == Engine::sqlite) {
                db.setDatabaseName(location.sqliteFile);
            } else {
                db.setHostName(location.postgres.host);
                db.setPort(location.postgres.port);
                db.setDatabaseName(location.postgres.database);
                db.setUserName(location.postgres.user);
            }
            // On failure ASSERT_TRUE returns from behind at once, so read never runs on a closed
            // connection.
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            read(db);
        }
        QSqlDatabase::removeDatabase("behind");
    }

    static QStringList rows(QSqlDatabase& db, const QString& sql) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << query.lastError().text().toStdString();
        QStringList texts;
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c) {
                const QVariant value = query.value(c);
                // Byte columns are written as hex so raw records compare as text; every other
                // value is written as its string.
                values << (value.typeId() == QMetaType::QByteArray ? value.toByteArray().toHex()
                                                                   : value.toString());
            }
            // Columns are joined with '|', which view splits again with section.
            texts << values.join('|');
        }
        return texts;
    }

    ArchiveView view(const ArchiveLocation& location) {
        ArchiveView held;
        behind(location, [&held](QSqlDatabase& db) {
            for (const QString& row :
                 rows(db,
                      "SELECT b.sha256, b.name, b.size, b.added_at, b.added_by, r.raw"
                      " FROM backups b JOIN backup_records l ON l.backup_id = b.id"
                      " JOIN records r ON r.id = l.record_id ORDER BY b.id, l.position")) {
                // Rows come ordered by backup id and list position. The first row of a backup
                // stores its name, size, time and adder (columns 1 to 4, still '|'-joined), and
                // every row then appends its raw record, so the value lists the records in list
                // order.
                const QString sha256 = row.section('|', 0, 0);
                std::string& backup = held["backup " + sha256.toStdString()];
                if (backup.empty()) {
                    backup = row.section('|', 1, 4).toStdString();
                }
                backup += ' ' + row.section('|', 5).toStdString();
            }
            for (const QString& row : rows(db,
                                           "SELECT r.raw, b.sha256 FROM records r"
                                           " JOIN backups b ON b.id = r.first_backup_id")) {
                // Each record maps to the hash of the backup that first brought it, so a merge
                // that changed a record's first backup shows as a difference.
                held["record " + row.section('|', 0, 0).toStdString()] =
                    row.section('|', 1).toStdString();
            }
        });
        return held;
    }

    // Every row of the archive with its ids, or every byte of an SQLite file.
    QByteArray digest(const ArchiveLocation& location) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // An SQLite archive is hashed as its whole file, so any write to it, even outside the
        // tables read below, changes the digest.
        if (location.engine == Engine::sqlite) {
            QFile file(location.sqliteFile);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            hash.addData(file.readAll());
            return hash.result();
        }
        behind(location, [&hash](QSqlDatabase& db) {
            // A PostgreSQL archive is hashed by the rows of four tables, ids included, each in a
            // fixed order.
            for (const char* sql :
                 {"SELECT * FROM archive_info ORDER BY name", "SELECT * FROM backups ORDER BY id",
                  "SELECT * FROM records ORDER BY id",
                  "SELECT * FROM backup_records ORDER BY backup_id, position"}) {
                hash.addData(rows(db, sql).join('\n').toUtf8());
            }
        });
        return hash.result();
    }

    // The digest of every row, whatever the engine, for archives made on different files.
    QByteArray rowDigest(const ArchiveLocation& location) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Unlike digest, this reads SQLite by rows too and leaves archive_info out. Archives
        // created separately can therefore compare equal when their backups, records and lists
        // match, ids included.
        behind(location, [&hash](QSqlDatabase& db) {
            for (const char* sql :
                 {"SELECT * FROM backups ORDER BY id", "SELECT * FROM records ORDER BY id",
                  "SELECT * FROM backup_records ORDER BY backup_id, position"}) {
                hash.addData(rows(db, sql).join('\n').toUtf8());
            }
        });
        return hash.result();
    }

    // Every archive file, backup file and configuration of a test is made in here.
    testing::ScratchFolder scratch_;
    PostgresServer* server_ = nullptr;
    // Counter for newArchive's names, so archives of one test never share a file or database name.
    int archives_ = 0;
};

TEST_P(MergeCases, EveryTestOfTheOtherArchiveIsAddedOnceWithItsBackupsProvenance) {
    // first is the engine merged into, second the engine merged from.
    const auto [intoEngine, fromEngine] = GetParam();
    struct Case {
        const char* name;
        std::vector<Backup> here;
        std::vector<Backup> there;
    };
    // Each case names the backups of the two archives. A name used on both sides is the same file,
    // so "identical" and "shared backups" hold backups this archive already has.
    const Case cases[] = {
        {"into an empty archive", {}, {{"a.rcp", numbered(0, 5)}, {"b.rcp", numbered(3, 5)}}},
        {"disjoint", {{"a.rcp", numbered(0, 5)}}, {{"c.rcp", numbered(10, 4)}}},
        {"overlapping", {{"a.rcp", numbered(0, 5)}}, {{"d.rcp", numbered(3, 6)}}},
        {"identical",
         {{"a.rcp", numbered(0, 5)}, {"b.rcp", numbered(3, 5)}},
         {{"a.rcp", numbered(0, 5)}, {"b.rcp", numbered(3, 5)}}},
        {"shared backups",
         {{"a.rcp", numbered(0, 5)}, {"c.rcp", numbered(10, 4)}},
         {{"a.rcp", numbered(0, 5)}, {"e.rcp", numbered(12, 6)}}},
        {"a test in two backups and twice in one",
         {{"f.rcp", numbered(20, 2)}},
         {{"g.rcp", numbered(20, 3) + numbered(21, 1)}, {"h.rcp", numbered(22, 3)}}},
    };
    for (const Case& c : cases) {
        const ArchiveLocation here = archiveOf(intoEngine, c.here);
        const ArchiveLocation there = archiveOf(fromEngine, c.there);
        // The expected view is the other archive's, overlaid by this one's: where both hold a
        // backup or record, this archive's provenance and first backup stay as they were.
        ArchiveView expected = view(there);
        for (auto& [key, value] : view(here)) {
            expected[key] = value;
        }
        // Counted before the merge, to tell how many records the merge added.
        const qint64 before = Archive(here, Archive::Access::createWhenMissing).countRecords({});
        const QByteArray otherBefore = digest(there);

        QString said;
        // For a PostgreSQL source, named writes a .conf file, so the merge also reads it through
        // mergedArchiveLocation.
        EXPECT_EQ(merge(here, named(there), said), 0) << c.name << ": " << said.toStdString();
        EXPECT_EQ(view(here), expected) << c.name;
        Archive archive(here, Archive::Access::existingOnly);
        const ArchiveCheck check = archive.check();
        // The merged archive must pass its own check with no problems listed.
        EXPECT_TRUE(check.problems.isEmpty()) << c.name << check.problems.join('\n').toStdString();
        // The summary must give the other archive's backup count and the records this archive
        // gained; the "overlapping" case, for example, must report 1 backup file and the growth in
        // countRecords.
        EXPECT_TRUE(said.contains(QStringLiteral("共 %1 个备份文件，新记录 %2 条")
                                      .arg(c.there.size())
                                      .arg(archive.countRecords({}) - before)))
            << c.name << ": " << said.toStdString();
        // The other archive is only read: for SQLite its file must be byte for byte the same.
        EXPECT_EQ(digest(there), otherBefore) << c.name << ": the other archive was changed";
    }
}

// A merge run again, or cancelled or killed inside a backup and run again, ends with the archive
// one uninterrupted merge makes, ids and all.
TEST_P(MergeCases, RepeatedOrKilledAndRepeatedItEndsWithTheSameArchive) {
    const auto [intoEngine, fromEngine] = GetParam();
    // Every archive holds the same backup beforehand, as a merge copies it: the same rows.
    const ArchiveLocation earlier = archiveOf(fromEngine, {{"early.rcp", numbered(0, 3)}});
    std::vector<Backup> many;
    const char* names[] = {"m1.rcp", "m2.rcp", "m3.rcp", "m4.rcp", "m5.rcp"};
    for (int i = 0; i < 5; ++i) {
        many.push_back({names[i], numbered(i * 600, 1000)});
    }
    const ArchiveLocation there = archiveOf(fromEngine, many);
    const QByteArray otherBefore = digest(there);
    const auto startedWithEarlier = [&] {
        const ArchiveLocation location = newArchive(intoEngine);
        Archive archive(location, Archive::Access::createWhenMissing);
        // mergeArchive runs in-process with an empty watch, so no callbacks run.
        mergeArchive(archive, earlier, {});
        return location;
    };

    const ArchiveLocation whole = startedWithEarlier();
    QString said;
    ASSERT_EQ(merge(whole, named(there), said), 0) << said.toStdString();
    const QByteArray merged = rowDigest(whole);
    // A second merge finds each of the five backups by hash, reports each as already in the
    // archive and changes no row.
    EXPECT_EQ(merge(whole, named(there), said), 0) << said.toStdString();
    EXPECT_EQ(said.count("：早已在档案中"), 5) << said.toStdString();
    EXPECT_EQ(rowDigest(whole), merged) << "a second merge changed the archive";

    // Cancelled by the operator inside the second backup: the first stays.
    const ArchiveLocation cancelled = startedWithEarlier();
    {
        Archive archive(cancelled, Archive::Access::existingOnly);
        int stored = 0;
        // The storing callback allows storing only until the first backup's merged callback fires.
        // The second backup's first progress call then returns false, so the merge throws with the
        // earlier backup and the first merged one kept.
        EXPECT_THROW(mergeArchive(archive, there,
                                  {[&stored](const MergedBackup&, int, int) { ++stored; },
                                   [&stored](int, int) { return stored == 0; },
                                   {}}),
                     ArchiveAddCancelled);
        // Two backups remain: the earlier one and the first of the merge, with nothing of the
        // second.
        EXPECT_EQ(archive.check().backups, 2);
    }
    // Run again, the merge adds the other four and must give the same rows and ids as the
    // uninterrupted merge.
    EXPECT_EQ(merge(cancelled, named(there), said), 0) << said.toStdString();
    EXPECT_EQ(rowDigest(cancelled), merged);

    const ArchiveLocation killed = startedWithEarlier();
    QProcess probe;
    const QStringList into =
        intoEngine == Engine::sqlite
            ? QStringList{"--sqlite", killed.sqliteFile}
            : QStringList{"--postgres", killed.postgres.host, QString::number(killed.postgres.port),
                          killed.postgres.database, killed.postgres.user};
    // The probe merges through --merge with --stop-midway. The test waits up to two minutes for
    // its first line, which must read adding, before killing it.
    probe.start(ARCHIVE_ADD_PROBE, into + QStringList{"--stop-midway", "--merge", named(there)});
    ASSERT_TRUE(probe.waitForReadyRead(120000)) << probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.readLine().trimmed(), "adding");
    testing::signalProcess(static_cast<pid_t>(probe.processId()), SIGKILL);
    ASSERT_TRUE(probe.waitForFinished(60000));
    // Exactly the earlier backup and the first merged one survive the kill; the backup in progress
    // left no rows.
    EXPECT_EQ(Archive(killed, Archive::Access::existingOnly).check().backups, 2)
        << "killed after the first merged backup";

    EXPECT_EQ(merge(killed, named(there), said), 0) << said.toStdString();
    // Only the first merged backup is reported as already there; this run adds the other four.
    EXPECT_EQ(said.count("：早已在档案中"), 1) << said.toStdString();
    EXPECT_EQ(rowDigest(killed), merged);
    EXPECT_EQ(digest(there), otherBefore) << "the other archive was changed";
}

// What is no archive of ours, or is this archive itself, is refused by name and neither archive
// is changed; a backup damaged in the other archive is left out alone.
TEST_P(MergeCases, ForeignFilesAndTheArchiveItselfAreRefusedAndDamagedBackupsLeftOut) {
    const auto [intoEngine, fromEngine] = GetParam();
    // This archive holds one backup of three records before any refusal is tried.
    const ArchiveLocation here = archiveOf(intoEngine, {{"a.rcp", numbered(0, 3)}});
    struct Refused {
        const char* name;
        std::function<QString()> make;  // the other archive as rcparchive names it
        QString told;
        Engine engine;
    };
    // Writes the bytes under the name in the scratch folder and returns its full path.
    const auto file = [this](const char* name, const std::string& bytes) {
        std::ofstream(inScratch(name).toStdString(), std::ios::binary) << bytes;
        return inScratch(name);
    };
    // Adds a table of its own to a new database, making it a database that is no archive.
    const auto foreignDatabase = [this](const ArchiveLocation& location) {
        behind(location, [](QSqlDatabase& db) {
            QSqlQuery(db).exec("CREATE TABLE customers (name TEXT)");
            QSqlQuery(db).exec("INSERT INTO customers (name) VALUES ('Wang')");
        });
        return named(location);
    };
    // Each refusal runs only when its engine matches the source engine of the pair.
    const Refused refusals[] = {
        {"a text file", [&] { return file("notes.sqlite", "the operator's notes\n"); },
         inScratch("notes.sqlite") + " 不是试验记录档案，不会改动它", Engine::sqlite},
        {"a foreign database",
         [&] { return foreignDatabase(ArchiveLocation::sqlite(inScratch("shop.sqlite"))); },
         inScratch("shop.sqlite") + " 不是试验记录档案，不会改动它", Engine::sqlite},
        {"a missing file", [&] { return inScratch("gone.sqlite"); },
         "没有找到试验记录档案：" + inScratch("gone.sqlite"), Engine::sqlite},
        {"a configuration without an archive",
         [&] { return file("empty.conf", "# nothing yet\n"); },
         inScratch("empty.conf") + " 中没有 [archive] 节", Engine::sqlite},
        {"a foreign PostgreSQL database",
         [&] { return foreignDatabase(newArchive(Engine::postgresql)); },
         " 不是试验记录档案，不会改动它", Engine::postgresql},
    };
    // Taken once, since every refusal must leave this archive unchanged.
    QByteArray hereBefore = digest(here);
    for (const Refused& refusal : refusals) {
        if (refusal.engine != fromEngine) {
            continue;
        }
        const QString other = refusal.make();
        // A missing file has no digest; an empty array stands for it, both before and after. For
        // the PostgreSQL case the path is the .conf, hashed as a file.
        const QByteArray otherBefore =
            QFile::exists(other) ? digest(ArchiveLocation::sqlite(other)) : QByteArray();
        QString said;
        // Exit status 2 means the whole merge was refused.
        EXPECT_EQ(merge(here, other, said), 2) << refusal.name;
        EXPECT_TRUE(said.contains(refusal.told)) << refusal.name << ": " << said.toStdString();
        EXPECT_EQ(QFile::exists(other) ? digest(ArchiveLocation::sqlite(other)) : QByteArray(),
                  otherBefore)
            << refusal.name;
        EXPECT_EQ(digest(here), hereBefore) << refusal.name;
    }
    // A backup whose records the other archive lost is left out and named; the rest is merged.
    const ArchiveLocation damaged =
        archiveOf(fromEngine, {{"lost.rcp", numbered(50, 3)}, {"kept.rcp", numbered(60, 2)}});
    // Deletes the second list entry of the first backup (lost.rcp, added first), so its positions
    // run 1, 3 and recordsOf refuses it.
    behind(damaged, [](QSqlDatabase& db) {
        QSqlQuery(db).exec("DELETE FROM backup_records WHERE backup_id = 1 AND position = 2");
    });
    QString said;
    // Exit status 1 means the merge ran but left a backup out; the message names that backup by
    // its absolute path.
    EXPECT_EQ(merge(here, named(damaged), said), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(inScratch("lost.rcp")).absoluteFilePath() +
                              "：在其他档案中残缺：记录列表缺少第 2 条，没有合并"))
        << said.toStdString();
    // a.rcp and kept.rcp are held; lost.rcp was not added.
    EXPECT_EQ(Archive(here, Archive::Access::existingOnly).check().backups, 2);
    // Taken again, since the merge of the damaged archive changed this archive.
    hereBefore = digest(here);
    // Merging an archive into itself is only possible when both sides use the same engine.
    if (intoEngine != fromEngine) {
        return;
    }
    // The archive itself, by another name: a hard link to its file, or its server named anew.
    QString itself;
    if (intoEngine == Engine::sqlite) {
        itself = inScratch("itself.sqlite");
        // A hard link names the same file under another path, which filesystem::equivalent still
        // matches.
        std::filesystem::create_hard_link(here.sqliteFile.toStdString(), itself.toStdString());
    } else {
        ArchiveLocation other = here;
        // The socket folder with "/./" after it spells the host differently but reaches the same
        // server, so only the advisory lock check can tell.
        other.postgres.host = QString::fromStdString(
            (std::filesystem::path(server_->socketFolder()) / "." / "").string());
        itself = named(other, inScratch("itself.conf"));
    }
    // The merge is refused with exit 2, and this archive must stay unchanged.
    EXPECT_EQ(merge(here, itself, said), 2);
    EXPECT_TRUE(said.contains(" 合并到它自己")) << said.toStdString();
    EXPECT_EQ(digest(here), hereBefore);
}

// Runs all four pairings; the name function turns each into a test name such as
// SQLiteFromPostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, MergeCases,
                         ::testing::Values(std::pair{Engine::sqlite, Engine::sqlite},
                                           std::pair{Engine::sqlite, Engine::postgresql},
                                           std::pair{Engine::postgresql, Engine::sqlite},
                                           std::pair{Engine::postgresql, Engine::postgresql}),
                         [](const auto& info) {
                             const auto name = [](Engine e) {
                                 return e == Engine::sqlite ? "SQLite" : "PostgreSQL";
                             };
                             return std::string(name(info.param.first)) + "From" +
                                    name(info.param.second);
                         });

}  // namespace
}  // namespace velmora
