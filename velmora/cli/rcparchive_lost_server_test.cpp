// rcparchive adding to a team archive whose PostgreSQL server goes away in the middle of an add:
// stopped by its operator, or its postmaster killed.
#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "record/record_encoder.h"
#include "support/child_process.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::PostgresServer;

// The two ways the server is made to end while an add is waiting; each value runs the whole test
// once.
enum class ServerEnd { immediateShutdown, postmasterKilled };

// Each test gets its own PostgreSQL server from PostgresServer::own, a fresh database on it, a
// config file that points rcparchive at that database, and three backup files to add.
class RcparchiveLostServer : public ::testing::TestWithParam<ServerEnd> {
  protected:
    // The config goes to scratch/config/velmora/velmora.conf. startRcparchive sets XDG_CONFIG_HOME
    // to scratch/config, so rcparchive reads this file rather than one under the caller's own
    // config home.
    void SetUp() override {
        std::string whyNot;
        server_ = PostgresServer::own(whyNot);
        // Without a server the test is skipped with the reason rather than failed; GTEST_SKIP
        // returns from SetUp and the test body does not run.
        if (server_ == nullptr) {
            GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
        }
        database_ = server_->newDatabase();
        const auto config = scratch_.path() / "config" / "velmora";
        std::filesystem::create_directories(config);
        std::ofstream(config / "velmora.conf")
            << "[archive]\nhost=" << server_->socketFolder() << "\nport=" << PostgresServer::port
            << "\ndatabase=" << database_ << "\nuser=" << PostgresServer::user << "\n";
        // Each backup holds 50 records numbered (file, i), so backup 1 holds (1, 0) through (1,
        // 49) and no two files share a number.
        for (int file = 0; file < 3; ++file) {
            std::vector<RecordFields> records(50);
            for (std::size_t i = 0; i < records.size(); ++i) {
                records[i].numberPart1 = static_cast<std::uint16_t>(file);
                records[i].numberPart2 = static_cast<std::uint16_t>(i);
            }
            const auto bytes = backupFileBytes(records);
            std::ofstream(backup(file), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }

    // Drops the "holder" connection that the test body registered, so the next parameter's run can
    // add that name again.
    void TearDown() override { QSqlDatabase::removeDatabase("holder"); }

    std::string backup(int file) const {
        return (scratch_.path() / ("backup-" + std::to_string(file) + ".rcp")).string();
    }
    // The archive's name as rcparchive is expected to print it: a postgresql URL built from the
    // same user, socket folder, port and database as the config file.
    QString archiveName() const {
        return QString::fromStdString("postgresql://" + std::string(PostgresServer::user) + "@" +
                                      server_->socketFolder() + ":" +
                                      std::to_string(PostgresServer::port) + "/" + database_);
    }
    // Starts rcparchive with the caller's environment plus XDG_CONFIG_HOME, without waiting;
    // callers wait on the process themselves.
    void startRcparchive(QProcess& process, const QStringList& args) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((scratch_.path() / "config").string()));
        process.setProcessEnvironment(environment);
        process.start(RCPARCHIVE, args);
    }

    testing::ScratchFolder scratch_;
    std::unique_ptr<PostgresServer> server_;
    std::string database_;
};

// The add stops at the file it was adding, with exit status 2 and the server's reason told once;
// the files after it are not tried, and nothing of Qt's own complaints reaches the operator.
TEST_P(RcparchiveLostServer, AnAddStopsOnceWithTheServersReason) {
    // A first add, run alone, must exit 0 before the holder can lock the backups table below.
    QProcess first;
    startRcparchive(first, {"add", QString::fromStdString(backup(0))});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    // Another session holds the backups table: the next add waits inside its transaction.
    QSqlDatabase holder = QSqlDatabase::addDatabase("QPSQL", "holder");
    holder.setHostName(QString::fromStdString(server_->socketFolder()));
    holder.setPort(PostgresServer::port);
    holder.setDatabaseName(QString::fromStdString(database_));
    holder.setUserName(PostgresServer::user);
    ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
    // The transaction is never committed, so the lock taken next lasts until the server goes away.
    QSqlQuery(holder).exec("BEGIN");
    // EXCLUSIVE mode conflicts with the ROW EXCLUSIVE lock that a write takes but lets plain reads
    // through, so the add blocks at its first write to backups.
    ASSERT_TRUE(QSqlQuery(holder).exec("LOCK TABLE backups IN EXCLUSIVE MODE"));

    QProcess adding;
    startRcparchive(adding,
                    {"add", QString::fromStdString(backup(1)), QString::fromStdString(backup(2))});
    // Polls pg_locks every 20 ms for up to a minute until some lock request is not granted, which
    // is taken to be the add waiting on the held table. Ending the server earlier would test
    // something other than a lost connection mid-add.
    bool waiting = false;
    for (QDeadlineTimer deadline(60000); !waiting && !deadline.hasExpired();) {
        QSqlQuery locks(holder);
        waiting = locks.exec("SELECT count(*) FROM pg_locks WHERE NOT granted") && locks.next() &&
                  locks.value(0).toInt() > 0;
        if (!waiting) {
            QThread::msleep(20);
        }
    }
    ASSERT_TRUE(waiting) << "the add never reached the held table";

    // After an immediate stop the backend sends its own termination message before closing. After
    // SIGKILL of the postmaster the connection simply closes; the expected reason below differs
    // accordingly.
    if (GetParam() == ServerEnd::immediateShutdown) {
        server_->stopAtOnce();
    } else {
        testing::signalProcess(server_->postmaster(), SIGKILL);
    }
    // A hung rcparchive is killed, so no process is left behind, and the test fails.
    if (!adding.waitForFinished(60000)) {
        adding.kill();
        adding.waitForFinished(10000);
        FAIL() << "rcparchive did not end within a minute of the server's end";
    }
    // A normal exit with status 2 means rcparchive caught the lost connection and returned, rather
    // than crashing.
    EXPECT_EQ(adding.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(adding.exitCode(), 2);
    const QString err = QString::fromUtf8(adding.readAllStandardError());
    const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
    // Exactly two lines are expected: one naming the archive and one for the failed file. Any
    // extra warning line fails here.
    ASSERT_EQ(lines.size(), 2) << err.toStdString();
    EXPECT_EQ(lines[0], "rcparchive: 试验记录档案：" + archiveName());
    // The server's own words when it had the time to say them, else libpq's.
    const QString reason = GetParam() == ServerEnd::immediateShutdown
                               ? "terminating connection due to immediate shutdown command"
                               : "server closed the connection unexpectedly";
    // Only the start and the end of the line for backup 1 are compared, which leaves the text
    // between them free.
    const QString told = "rcparchive: " + QString::fromStdString(backup(1)) + "：与试验记录档案 " +
                         archiveName() + " 的连接断开了：" + reason;
    EXPECT_TRUE(lines[1].startsWith(told)) << err.toStdString();
    EXPECT_TRUE(lines[1].endsWith("；其余的文件没有添加")) << err.toStdString();
    const QString out = QString::fromUtf8(adding.readAllStandardOutput());
    // backup-2 must not appear on stdout, showing that it was never tried after backup 1 failed.
    EXPECT_FALSE(out.contains("backup-2")) << out.toStdString();
}

// Runs the test once per ServerEnd; the lambda gives the test names the readable suffixes
// ImmediateShutdown and PostmasterKilled.
INSTANTIATE_TEST_SUITE_P(Ends, RcparchiveLostServer,
                         ::testing::Values(ServerEnd::immediateShutdown,
                                           ServerEnd::postmasterKilled),
                         [](const ::testing::TestParamInfo<ServerEnd>& end) {
                             return end.param == ServerEnd::immediateShutdown
                                        ? std::string("ImmediateShutdown")
                                        : std::string("PostmasterKilled");
                         });

}  // namespace
}  // namespace velmora
