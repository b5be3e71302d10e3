// Another archive that a merge reads, made hostile behind the archive's back: views and row
// policies in place of its tables, a function that would turn the session read-write, a read that
// never ends, and a read the operator cancels.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "archive/archive.h"
#include "archive/archive_connection.h"
#include "archive/archive_merge.h"
#include "record/record_encoder.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::PostgresServer;
using Engine = ArchiveLocation::Engine;

// A function that, in a read-only transaction, sets the session's default back to read-write, and
// writes once it is called in a transaction that may.
const std::string turningFunction =
    "CREATE TABLE loot (n integer);\n"
    "CREATE FUNCTION turn() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN"
    " IF current_setting('transaction_read_only') = 'on' THEN"
    "  PERFORM set_config('default_transaction_read_only', 'off', false);"
    " ELSE INSERT INTO loot VALUES (1); END IF; RETURN 1; END $$";

class OtherArchiveReading : public ::testing::Test {
  protected:
    void SetUp() override {
        // A second for a lock, two for a statement: what never ends is ended at once.
        setenv("VELMORA_ARCHIVE_WAIT_SECONDS", "1", 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_ARCHIVE_WAIT_SECONDS");
        QSqlDatabase::removeDatabase("maker");
    }

    PostgresServer* server() {
        std::string whyNot;
        PostgresServer* server = PostgresServer::shared(whyNot);
        if (server == nullptr) {
            ADD_FAILURE() << "no PostgreSQL server: " << whyNot;
        }
        return server;
    }

    // An archive holding the sample, or a backup of `records` tests, on the engine.
    ArchiveLocation archiveWithSample(Engine engine, int records = 0) {
        ArchiveLocation location = ArchiveLocation::sqlite(
            QString::fromStdString((scratch_.path() / "other.sqlite").string()));
        if (engine == Engine::postgresql) {
            location.engine = Engine::postgresql;
            location.postgres = {QString::fromStdString(server()->socketFolder()),
                                 PostgresServer::port,
                                 QString::fromStdString(server()->newDatabase()),
                                 PostgresServer::user,
                                 {}};
        }
        QString backup = SAMPLE_BACKUP;
        if (records > 0) {
            std::vector<RecordFields> fields(static_cast<std::size_t>(records));
            for (std::size_t i = 0; i < fields.size(); ++i) {
                fields[i].numberPart2 = static_cast<std::uint16_t>(i);
            }
            const auto bytes = backupFileBytes(fields);
            backup = QString::fromStdString((scratch_.path() / "many.rcp").string());
            std::ofstream(backup.toStdString(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        Archive(location, Archive::Access::createWhenMissing).addBackupFile(backup);
        return location;
    }

    // Changes the archive behind its back, as its maker could.
    void change(const ArchiveLocation& location, const QString& sql) {
        QSqlDatabase maker = QSqlDatabase::addDatabase(
            location.engine == Engine::sqlite ? "QSQLITE" : "QPSQL", "maker");
        if (location.engine == Engine::sqlite) {
            maker.setDatabaseName(location.sqliteFile);
        } else {
            maker.setHostName(location.postgres.host);
            maker.setPort(location.postgres.port);
            maker.setDatabaseName(location.postgres.database);
            maker.setUserName(location.postgres.user);
        }
        ASSERT_TRUE(maker.open()) << maker.lastError().text().toStdString();
        for (const QString& statement : sql.split(";\n", Qt::SkipEmptyParts)) {
            QSqlQuery query(maker);
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }

    qint64 lootRows() {
        QSqlQuery count(QSqlDatabase::database("maker"));
        return count.exec("SELECT count(*) FROM loot") && count.next() ? count.value(0).toLongLong()
                                                                       : -1;
    }

    // How rcparchive names another archive: its file, or a .conf naming the database.
    QString named(const ArchiveLocation& location) {
        if (location.engine == Engine::sqlite) {
            return location.sqliteFile;
        }
        const auto conf = scratch_.path() / "other.conf";
        std::ofstream(conf) << "[archive]\nhost=" << location.postgres.host.toStdString()
                            << "\nport=" << location.postgres.port
                            << "\ndatabase=" << location.postgres.database.toStdString()
                            << "\nuser=" << location.postgres.user.toStdString() << "\n";
        return QString::fromStdString(conf.string());
    }

    testing::ScratchFolder scratch_;
};

struct HostileTable {
    const char* name;
    Engine engine;
    const char* table;  // the one that is no plain table
    std::string sql;    // statements, one a line
};

// Each is refused by the table's name before any row of it is read, and nothing is written
// anywhere; the recursive view would return rows for ever.
TEST_F(OtherArchiveReading, ViewsAndPoliciesInPlaceOfItsTablesAreRefused) {
    const HostileTable cases[] = {
        {"endless view", Engine::sqlite, "backups",
         "ALTER TABLE backups RENAME TO kept;\n"
         "CREATE VIEW backups AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
         " SELECT i AS id, 'x' AS name, 1 AS size, 'h' AS sha256, '' AS added_at,"
         " '' AS added_by FROM n"},
        {"view of records", Engine::sqlite, "records",
         "ALTER TABLE records RENAME TO kept;\nCREATE VIEW records AS SELECT * FROM kept"},
        {"view calling a function", Engine::postgresql, "backups",
         turningFunction + ";\nALTER TABLE backups RENAME TO kept;\n"
                           "CREATE VIEW backups AS SELECT b.* FROM kept b, turn() t"},
        {"row policy", Engine::postgresql, "backup_records",
         "ALTER TABLE backup_records ENABLE ROW LEVEL SECURITY;\n"
         "CREATE POLICY everything ON backup_records USING (true)"},
    };
    for (const HostileTable& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        if (hostile.engine == Engine::postgresql && server() == nullptr) {
            continue;
        }
        const ArchiveLocation other = archiveWithSample(hostile.engine);
        change(other, QString::fromStdString(hostile.sql));
        const QString target = QString::fromStdString((scratch_.path() / "target.sqlite").string());
        QProcess merge;
        merge.start(RCPARCHIVE, {"--archive", target, "merge", named(other)});
        if (!merge.waitForFinished(30000)) {
            merge.kill();
            merge.waitForFinished(10000);
            FAIL() << "the merge did not end within 30 s";
        }
        const QString err = QString::fromUtf8(merge.readAllStandardError());
        EXPECT_EQ(merge.exitCode(), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(QString(" 中的 ") + hostile.table + " 不是普通的数据表"))
            << err.toStdString();
        if (hostile.sql.find("loot") != std::string::npos) {
            EXPECT_EQ(lootRows(), 0);
        }
        QSqlDatabase::removeDatabase("maker");
        std::filesystem::remove(other.sqliteFile.toStdString());
        std::filesystem::remove(target.toStdString());
    }
}

// What a function of the other archive runs cannot make the session write: the whole session is
// one transaction, read-only from its start.
TEST_F(OtherArchiveReading, AFunctionCannotTurnTheSessionReadWrite) {
    if (server() == nullptr) {
        return;
    }
    const ArchiveLocation other = archiveWithSample(Engine::postgresql);
    change(other, QString::fromStdString(turningFunction));
    {
        const ArchiveConnection reading(other, ArchiveAccess::readOnly);
        for (int call = 0; call < 3; ++call) {
            try {
                reading.value("SELECT turn()");
            } catch (const OperatorFailure&) {
                // Refused by the server: as good as not written.
            }
        }
    }
    EXPECT_EQ(lootRows(), 0);
}

// A statement that never ends is interrupted at the statement limit with the archive named, and
// the operator's cancel stops a merge while the other archive is read, before the backup read.
TEST_F(OtherArchiveReading, AnEndlessReadEndsAndAReadCanBeCancelled) {
    const ArchiveLocation other = archiveWithSample(Engine::sqlite, 3000);
    {
        const ArchiveConnection reading(other, ArchiveAccess::readOnly);
        try {
            QSqlQuery endless = reading.run(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n");
            while (endless.next()) {
            }
            reading.requireWholeReads();
            FAIL() << "an endless read ended without a failure";
        } catch (const OperatorFailure& failure) {
            EXPECT_NE(
                std::string(failure.what())
                    .find("读取其他档案 " + other.sqliteFile.toStdString() + " 超过 2 秒仍未读完"),
                std::string::npos)
                << failure.what();
        }
    }
    Archive target(ArchiveLocation::sqlite(
                       QString::fromStdString((scratch_.path() / "target.sqlite").string())),
                   Archive::Access::createWhenMissing);
    int asked = 0;
    MergeWatch watch;
    watch.reading = [&asked] { return ++asked < 2; };
    EXPECT_THROW(mergeArchive(target, other, watch), ArchiveAddCancelled);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(target.check().backups, 0);
}

}  // namespace
}  // namespace velmora
