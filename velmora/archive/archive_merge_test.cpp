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
#include <span>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "record/record_encoder.h"
#include "support/child_process.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"
#include "system/shown_text.h"

namespace velmora {
namespace {

using testing::PostgresServer;
using Engine = ArchiveLocation::Engine;

std::vector<RecordFields> operator+(std::vector<RecordFields> a,
                                    const std::vector<RecordFields>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A backup file by its name in the scratch folder; the same name is the same file.
struct Backup {
    const char* file;
    std::vector<RecordFields> records;
};

// What an archive holds, told apart from the ids it gave: each backup by its hash with its
// provenance and its records in list order, and each record with the hash of its first backup.
using ArchiveView = std::map<std::string, std::string>;

class MergeCases : public ::testing::TestWithParam<std::pair<Engine, Engine>> {
  protected:
    void SetUp() override {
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
        if (location.engine == Engine::sqlite) {
            return location.sqliteFile;
        }
        if (config.isEmpty()) {
            config = inScratch(location.postgres.database.toStdString() + ".conf");
        }
        const PostgresArchive& p = location.postgres;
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
        if (!process.waitForFinished(240000)) {
            testing::signalProcess(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(10000);
            ADD_FAILURE() << "rcparchive merge did not end";
        }
        said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Runs `read` on a connection of the test's own, beside the program's.
    void behind(const ArchiveLocation& location, const std::function<void(QSqlDatabase&)>& read) {
        {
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
                values << (value.typeId() == QMetaType::QByteArray ? value.toByteArray().toHex()
                                                                   : value.toString());
            }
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
                held["record " + row.section('|', 0, 0).toStdString()] =
                    row.section('|', 1).toStdString();
            }
        });
        return held;
    }

    // Every row of the archive with its ids, or every byte of an SQLite file.
    QByteArray digest(const ArchiveLocation& location) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (location.engine == Engine::sqlite) {
            QFile file(location.sqliteFile);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            hash.addData(file.readAll());
            return hash.result();
        }
        behind(location, [&hash](QSqlDatabase& db) {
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
        behind(location, [&hash](QSqlDatabase& db) {
            for (const char* sql :
                 {"SELECT * FROM backups ORDER BY id", "SELECT * FROM records ORDER BY id",
                  "SELECT * FROM backup_records ORDER BY backup_id, position"}) {
                hash.addData(rows(db, sql).join('\n').toUtf8());
            }
        });
        return hash.result();
    }

    testing::ScratchFolder scratch_;
    PostgresServer* server_ = nullptr;
    int archives_ = 0;
};

TEST_P(MergeCases, EveryTestOfTheOtherArchiveIsAddedOnceWithItsBackupsProvenance) {
    const auto [intoEngine, fromEngine] = GetParam();
    struct Case {
        const char* name;
        std::vector<Backup> here;
        std::vector<Backup> there;
    };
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
        ArchiveView expected = view(there);
        for (auto& [key, value] : view(here)) {
            expected[key] = value;
        }
        const qint64 before = Archive(here, Archive::Access::createWhenMissing).countRecords({});
        const QByteArray otherBefore = digest(there);

        QString said;
        EXPECT_EQ(merge(here, named(there), said), 0) << c.name << ": " << said.toStdString();
        EXPECT_EQ(view(here), expected) << c.name;
        Archive archive(here, Archive::Access::existingOnly);
        const ArchiveCheck check = archive.check();
        EXPECT_TRUE(check.problems.isEmpty()) << c.name << check.problems.join('\n').toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("共 %1 个备份文件，新记录 %2 条")
                                      .arg(c.there.size())
                                      .arg(archive.countRecords({}) - before)))
            << c.name << ": " << said.toStdString();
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
        mergeArchive(archive, earlier, {});
        return location;
    };

    const ArchiveLocation whole = startedWithEarlier();
    QString said;
    ASSERT_EQ(merge(whole, named(there), said), 0) << said.toStdString();
    const QByteArray merged = rowDigest(whole);
    EXPECT_EQ(merge(whole, named(there), said), 0) << said.toStdString();
    EXPECT_EQ(said.count("：早已在档案中"), 5) << said.toStdString();
    EXPECT_EQ(rowDigest(whole), merged) << "a second merge changed the archive";

    // Cancelled by the operator inside the second backup: the first stays.
    const ArchiveLocation cancelled = startedWithEarlier();
    {
        Archive archive(cancelled, Archive::Access::existingOnly);
        int stored = 0;
        EXPECT_THROW(mergeArchive(archive, there,
                                  {[&stored](const MergedBackup&, int, int) { ++stored; },
                                   [&stored](int, int) { return stored == 0; },
                                   {},
                                   {}}),
                     ArchiveAddCancelled);
        EXPECT_EQ(archive.check().backups, 2);
    }
    EXPECT_EQ(merge(cancelled, named(there), said), 0) << said.toStdString();
    EXPECT_EQ(rowDigest(cancelled), merged);

    const ArchiveLocation killed = startedWithEarlier();
    QProcess probe;
    const QStringList into =
        intoEngine == Engine::sqlite
            ? QStringList{"--sqlite", killed.sqliteFile}
            : QStringList{"--postgres", killed.postgres.host, QString::number(killed.postgres.port),
                          killed.postgres.database, killed.postgres.user};
    probe.start(ARCHIVE_ADD_PROBE, into + QStringList{"--stop-midway", "--merge", named(there)});
    ASSERT_TRUE(probe.waitForReadyRead(120000)) << probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.readLine().trimmed(), "adding");
    testing::signalProcess(static_cast<pid_t>(probe.processId()), SIGKILL);
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(Archive(killed, Archive::Access::existingOnly).check().backups, 2)
        << "killed after the first merged backup";

    EXPECT_EQ(merge(killed, named(there), said), 0) << said.toStdString();
    EXPECT_EQ(said.count("：早已在档案中"), 1) << said.toStdString();
    EXPECT_EQ(rowDigest(killed), merged);
    EXPECT_EQ(digest(there), otherBefore) << "the other archive was changed";
}

// What is no archive of ours, or is this archive itself, is refused by name and neither archive
// is changed; a backup damaged in the other archive is left out alone.
TEST_P(MergeCases, ForeignFilesAndTheArchiveItselfAreRefusedAndDamagedBackupsLeftOut) {
    const auto [intoEngine, fromEngine] = GetParam();
    const ArchiveLocation here = archiveOf(intoEngine, {{"a.rcp", numbered(0, 3)}});
    struct Refused {
        const char* name;
        std::function<QString()> make;  // the other archive as rcparchive names it
        QString told;
        Engine engine;
    };
    const auto file = [this](const char* name, const std::string& bytes) {
        std::ofstream(inScratch(name).toStdString(), std::ios::binary) << bytes;
        return inScratch(name);
    };
    const auto foreignDatabase = [this](const ArchiveLocation& location) {
        behind(location, [](QSqlDatabase& db) {
            QSqlQuery(db).exec("CREATE TABLE customers (name TEXT)");
            QSqlQuery(db).exec("INSERT INTO customers (name) VALUES ('Wang')");
        });
        return named(location);
    };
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
    QByteArray hereBefore = digest(here);
    for (const Refused& refusal : refusals) {
        if (refusal.engine != fromEngine) {
            continue;
        }
        const QString other = refusal.make();
        const QByteArray otherBefore =
            QFile::exists(other) ? digest(ArchiveLocation::sqlite(other)) : QByteArray();
        QString said;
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
    behind(damaged, [](QSqlDatabase& db) {
        QSqlQuery(db).exec("DELETE FROM backup_records WHERE backup_id = 1 AND position = 2");
    });
    QString said;
    EXPECT_EQ(merge(here, named(damaged), said), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(inScratch("lost.rcp")).absoluteFilePath() +
                              "：在其他档案中残缺：记录列表缺少第 2 条，没有合并"))
        << said.toStdString();
    EXPECT_EQ(Archive(here, Archive::Access::existingOnly).check().backups, 2);
    hereBefore = digest(here);
    if (intoEngine != fromEngine) {
        return;
    }
    // The archive itself, by another name: a hard link to its file, or its server named anew.
    QString itself;
    if (intoEngine == Engine::sqlite) {
        itself = inScratch("itself.sqlite");
        std::filesystem::create_hard_link(here.sqliteFile.toStdString(), itself.toStdString());
    } else {
        ArchiveLocation other = here;
        other.postgres.host = QString::fromStdString(
            (std::filesystem::path(server_->socketFolder()) / "." / "").string());
        itself = named(other, inScratch("itself.conf"));
    }
    EXPECT_EQ(merge(here, itself, said), 2);
    EXPECT_TRUE(said.contains(" 合并到它自己")) << said.toStdString();
    EXPECT_EQ(digest(here), hereBefore);
}

// A backup that came through a merge makes a file "already added" only when it holds what the
// file holds: one whose record list does not hold together with its size or its own count is
// merged without counting as added, and one that claims a file's hash with other records gives
// the hash up when the file is added. Either way the file, added later, is added as new.
TEST_P(MergeCases, AMergedBackupMakesAFileKnownOnlyWhenItHoldsWhatTheFileHolds) {
    const auto [intoEngine, fromEngine] = GetParam();
    struct Case {
        const char* name;
        const char* sql;  // run on the other archive, whose backup 1 is lie.rcp, 2 real.rcp
        bool holdsTogether;
        int backupsThere;
    };
    const Case cases[] = {
        {"fewer records than its file had",
         "DELETE FROM backup_records WHERE backup_id = 2 AND position > 1", false, 2},
        {"fewer records, its count made to agree",
         "DELETE FROM backup_records WHERE backup_id = 2 AND position > 1;"
         "UPDATE backups SET new_records = 1, known_records = 0 WHERE id = 2",
         true, 2},
        {"more records than its size holds", "UPDATE backups SET size = 40 WHERE id = 2", false, 2},
        {"another file's records under the real file's hash",
         "UPDATE backups SET sha256 = 'swapped' WHERE id = 2;"
         "UPDATE backups SET sha256 = '%1' WHERE id = 1;"
         "UPDATE backups SET sha256 = '%2' WHERE id = 2",
         true, 2},
    };
    const QString real = inScratch("real.rcp");
    for (const Case& c : cases) {
        const ArchiveLocation there =
            archiveOf(fromEngine, {{"lie.rcp", numbered(300, 5)}, {"real.rcp", numbered(310, 4)}});
        const auto sha256Of = [](const QString& name) {
            QFile file(name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        };
        const QString sha256 = sha256Of(real);
        behind(there, [&](QSqlDatabase& db) {
            for (const QString& sql : QString::fromLatin1(c.sql)
                                          .replace("%1", sha256)
                                          .replace("%2", sha256Of(inScratch("lie.rcp")))
                                          .split(';')) {
                QSqlQuery query(db);
                EXPECT_TRUE(query.exec(sql)) << c.name << ": " << sql.toStdString();
            }
        });
        const ArchiveLocation here = newArchive(intoEngine);
        QString said;
        EXPECT_EQ(merge(here, named(there), said), c.holdsTogether ? 0 : 1)
            << c.name << ": " << said.toStdString();
        EXPECT_EQ(said.contains("不算作已添加的文件"), !c.holdsTogether)
            << c.name << ": " << said.toStdString();
        const QByteArray merged = rowDigest(here);
        EXPECT_EQ(merge(here, named(there), said), 0) << c.name << ": " << said.toStdString();
        EXPECT_EQ(rowDigest(here), merged) << c.name << ": a second merge changed the archive";

        Archive archive(here, Archive::Access::existingOnly);
        const AddOutcome added = archive.addBackupFile(real);
        EXPECT_FALSE(added.alreadyAdded) << c.name;
        EXPECT_EQ(added.newRecords + added.knownRecords, 4) << c.name;
        EXPECT_TRUE(archive.addBackupFile(real).alreadyAdded) << c.name << ": added twice";
        const ArchiveCheck check = archive.check();
        EXPECT_TRUE(check.problems.join('\n').contains("不算作已添加"))
            << c.name << ": " << check.problems.join('\n').toStdString();
        // The file's own backup holds its four records in its list's order.
        behind(here, [&](QSqlDatabase& db) {
            EXPECT_EQ(rows(db,
                           "SELECT l.position FROM backups b JOIN backup_records l"
                           " ON l.backup_id = b.id WHERE b.sha256 = '" +
                               sha256 + "' ORDER BY l.position"),
                      QStringList({"1", "2", "3", "4"}))
                << c.name;
        });
        // The merge that follows finds the file added and the lie merged.
        EXPECT_EQ(merge(here, named(there), said), 0) << c.name << ": " << said.toStdString();
        EXPECT_EQ(said.count("：早已在档案中"), c.backupsThere)
            << c.name << ": " << said.toStdString();
    }
}

// Every backup an add makes holds together, whatever its file: whole records, bytes after them,
// a damaged record, a last record cut after the bytes the decoder reads, records past the
// 3200th. Merged, each counts as added, and check finds nothing.
TEST_P(MergeCases, EveryBackupAnAddMakesHoldsTogether) {
    const auto [intoEngine, fromEngine] = GetParam();
    if (intoEngine != fromEngine) {
        GTEST_SKIP() << "the files are the same for every pair of engines";
    }
    const auto bytesOf = [](std::vector<RecordFields> records) { return backupFileBytes(records); };
    struct File {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<File> files = {
        {"whole.rcp", bytesOf(numbered(400, 3))},    {"trailing.rcp", bytesOf(numbered(410, 1))},
        {"damaged.rcp", bytesOf(numbered(420, 3))},  {"cut.rcp", bytesOf(numbered(430, 2))},
        {"long.rcp", bytesOf(numbered(1000, 3202))},
    };
    files[1].bytes.resize(files[1].bytes.size() + 1400, 0);
    files[2].bytes[2 * 40 + 6] = 100;  // the third record's hour is too wide
    files[3].bytes.resize(40 + 37);
    const ArchiveLocation there = newArchive(fromEngine);
    {
        Archive archive(there, Archive::Access::createWhenMissing);
        for (const File& file : files) {
            std::ofstream(inScratch(file.name).toStdString(), std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<std::streamsize>(file.bytes.size()));
            EXPECT_FALSE(archive.addBackupFile(inScratch(file.name)).alreadyAdded) << file.name;
        }
        EXPECT_EQ(archive.check().problems, QStringList());
    }
    const ArchiveLocation here = newArchive(intoEngine);
    QString said;
    EXPECT_EQ(merge(here, named(there), said), 0) << said.toStdString();
    Archive archive(here, Archive::Access::existingOnly);
    EXPECT_EQ(archive.check().problems, QStringList());
    for (const File& file : files) {
        EXPECT_TRUE(archive.addBackupFile(inScratch(file.name)).alreadyAdded) << file.name;
    }
}

// Every field of a backup's provenance is taken only as an add writes it: one that is not leaves
// its backup out by name, told on standard error with status 1, and the others are merged.
TEST_P(MergeCases, ProvenanceThatNoAddWritesLeavesItsBackupOut) {
    const auto [intoEngine, fromEngine] = GetParam();
    struct Case {
        const char* column;
        QVariant value;
        const char* told;
    };
    const QString hex = QString(64, 'A');
    const Case cases[] = {
        {"name", "/media/usb/\x1b]0;owned\x07\x1b[2Jx.rcp", "文件名含有控制字符"},
        {"name", "/media/usb/a.rcp\n/media/usb/b.rcp：新记录 9 条", "文件名含有控制字符"},
        {"name", "=HYPERLINK(\"http://x\",\"y\")", "文件名不是完整的路径"},
        {"name", "", "文件名不存在"},
        {"name", QVariant(QMetaType::fromType<QString>()), "文件名不存在"},
        {"sha256", "deadbeef", "SHA-256 不是 64 位小写十六进制数"},
        {"sha256", "", "SHA-256 不是 64 位小写十六进制数"},
        {"sha256", hex, "SHA-256 不是 64 位小写十六进制数"},
        {"sha256", QVariant(QMetaType::fromType<QString>()), "SHA-256 不是 64 位小写十六进制数"},
        {"size", qlonglong(-5), "大小不是文件的字节数"},
        {"size", QVariant(QMetaType::fromType<qlonglong>()), "大小不是文件的字节数"},
        {"added_at", "yesterday", "添加时间不是 ISO 8601 的 UTC 日期和时间"},
        {"added_at", "2026-11-18 09:30:15", "添加时间不是 ISO 8601 的 UTC 日期和时间"},
        {"added_at", "2026-13-18T09:30:15Z", "添加时间不是 ISO 8601 的 UTC 日期和时间"},
        {"added_by", "op\x1b[2J", "添加人不是用户名"},
        {"added_by", QVariant(QMetaType::fromType<QString>()), "添加人不是用户名"},
    };
    std::vector<Backup> backups;
    std::vector<std::string> names;
    for (std::size_t i = 0; i <= std::size(cases); ++i) {
        names.push_back("p" + std::to_string(i) + ".rcp");
    }
    for (std::size_t i = 0; i <= std::size(cases); ++i) {
        backups.push_back({names[i].c_str(), numbered(600 + static_cast<int>(i) * 3, 2)});
    }
    const ArchiveLocation there = archiveOf(fromEngine, backups);
    behind(there, [&](QSqlDatabase& db) {
        // The columns as a hostile archive may make them: NULL allowed.
        const char* loosen[] = {"ALTER TABLE backups ALTER COLUMN name DROP NOT NULL",
                                "ALTER TABLE backups ALTER COLUMN size DROP NOT NULL",
                                "ALTER TABLE backups ALTER COLUMN sha256 DROP NOT NULL",
                                "ALTER TABLE backups ALTER COLUMN added_by DROP NOT NULL"};
        const char* loosenSqlite[] = {
            "CREATE TABLE loose (id INTEGER PRIMARY KEY, name TEXT, size BIGINT, sha256 TEXT,"
            " added_at TEXT, added_by TEXT, new_records INTEGER, known_records INTEGER)",
            "INSERT INTO loose SELECT * FROM backups", "DROP TABLE backups",
            "ALTER TABLE loose RENAME TO backups"};
        for (const char* sql : fromEngine == Engine::sqlite
                                   ? std::span<const char* const>(loosenSqlite)
                                   : std::span<const char* const>(loosen)) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << sql << query.lastError().text().toStdString();
        }
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE backups SET %1 = ? WHERE id = ?")
                              .arg(QLatin1String(cases[i].column)));
            query.addBindValue(cases[i].value);
            query.addBindValue(qlonglong(i + 1));
            EXPECT_TRUE(query.exec()) << cases[i].column << query.lastError().text().toStdString();
        }
    });
    const ArchiveLocation here = newArchive(intoEngine);
    QString said;
    EXPECT_EQ(merge(here, named(there), said), 1) << said.toStdString();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        QString name = QFileInfo(inScratch(names[i])).absoluteFilePath();
        if (QLatin1String(c.column) == QLatin1String("name")) {
            name = c.value.toString().isEmpty()
                       ? QStringLiteral("其他档案中编号 %1 的备份文件").arg(i + 1)
                       : QString::fromStdString(visibleText(c.value.toString().toStdString()));
        }
        EXPECT_TRUE(said.contains(name + "：在其他档案中的" + c.told + "，没有合并"))
            << c.column << " " << c.value.toString().toStdString() << ": " << said.toStdString();
    }
    EXPECT_TRUE(
        said.contains(QFileInfo(inScratch(names.back())).absoluteFilePath() + "：新记录 2 条"))
        << said.toStdString();
    EXPECT_EQ(said.count('\x1b'), 0) << said.toStdString();
    Archive archive(here, Archive::Access::existingOnly);
    EXPECT_EQ(archive.check().backups, 1);
    EXPECT_EQ(archive.check().problems, QStringList());
}

// Provenance that an earlier merge stored without asking is found by check.
TEST_P(MergeCases, CheckFindsProvenanceThatNoAddWrites) {
    const auto [intoEngine, fromEngine] = GetParam();
    if (intoEngine != fromEngine) {
        GTEST_SKIP() << "one archive, of each engine";
    }
    const ArchiveLocation here = archiveOf(intoEngine, {{"a.rcp", numbered(0, 3)}});
    behind(here, [](QSqlDatabase& db) {
        QSqlQuery(db).exec("UPDATE backups SET name = '=HYPERLINK(1)', size = -5");
    });
    const QStringList problems = Archive(here, Archive::Access::existingOnly).check().problems;
    EXPECT_TRUE(problems.join('\n').contains("1 个备份文件的来历"))
        << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.join('\n').contains("1 个备份文件的记录列表与文件的大小不符"))
        << problems.join('\n').toStdString();
}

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
