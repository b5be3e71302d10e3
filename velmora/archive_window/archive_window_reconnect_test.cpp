// The archive window on a team archive whose PostgreSQL server, the test's own, stops and starts
// again: what the window tells while the archive cannot be reached, and its way back, by the
// operator's button and by its own timer.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "archive_window/archive_window.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"
#include "support/scripted_toolkit.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::PostgresServer;

// Runs the event loop until `done` holds, for at most `patience`; false when it never did.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    // The deadline starts before the first check, so `patience` covers the whole wait, including
    // the time spent inside `done()`.
    const QDeadlineTimer deadline(patience);
    while (!done()) {
        // The deadline is checked only after `done()` fails, so a condition that already holds
        // returns true even when `patience` is zero.
        if (deadline.hasExpired()) {
            return false;
        }
        // Each pass runs the event loop for about 20 ms before checking `done()` again. This lets
        // the window's own timers and queued events fire between checks.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Each test starts with its own PostgreSQL database, opened in a visible window that already holds
// the 36 sample records.
class ArchiveWindowReconnect : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        // `own` returns null and puts the reason in `whyNot` when no server can be had.
        // `GTEST_SKIP` then stops the setup and the test body.
        server_ = PostgresServer::own(whyNot);
        if (server_ == nullptr) {
            GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
        }
        location_.engine = ArchiveLocation::Engine::postgresql;
        location_.postgres = {QString::fromStdString(server_->socketFolder()),
                              PostgresServer::port,
                              QString::fromStdString(server_->newDatabase()),
                              PostgresServer::user,
                              {}};
        // The window reads the location through this lambda, which returns the current `location_`
        // each time it is called.
        window_ = std::make_unique<ArchiveWindow>(
            toolkit_, [this] { return location_; },
            ReportLocations{REPORT_TEMPLATE, (scratch_.path() / "reports").string()},
            testing::fakeOffice(office_));
        window_->show();
        // The sample is added before every test, and its notices are cleared, so each test counts
        // only its own notices.
        toolkit_.filesChoices.push_back({SAMPLE_BACKUP});
        click("添加备份文件…");
        ASSERT_EQ(counts(), "共 36 条记录，显示 36 条");
        toolkit_.notices.clear();
    }

    void click(const char* caption) {
        // Buttons are found by an object name equal to their caption.
        window_->findChild<QPushButton*>(QString::fromUtf8(caption))->click();
    }
    bool enabled(const char* caption) const {
        return window_->findChild<QPushButton*>(QString::fromUtf8(caption))->isEnabled();
    }
    QString counts() const { return window_->findChild<QLabel*>("counts")->text(); }
    QString unreachableText() const {
        // The message is the first `QLabel` inside the widget named "unreachable".
        return window_->findChild<QWidget*>("unreachable")->findChild<QLabel*>()->text();
    }
    bool showsRecords() const { return window_->findChild<QTableView*>()->isVisible(); }
    bool showsUnreachable() const {
        return window_->findChild<QWidget*>("unreachable")->isVisible();
    }
    void filterByNumber(const char* number) {
        window_->findChild<QLineEdit*>()->setText(QString::fromUtf8(number));
    }
    void restartServer() {
        std::string whyNot;
        ASSERT_TRUE(server_->startAgain(whyNot)) << whyNot;
    }
    // While the server is down, what the window shows instead of records.
    void expectUnreachable(const QString& because) {
        // The unreachable panel appears only once the window's events have run, so the test waits
        // for it rather than checking at once.
        ASSERT_TRUE(processEventsUntil([this] { return showsUnreachable(); }, 30s));
        EXPECT_FALSE(showsRecords());
        EXPECT_EQ(counts(), "无法使用试验记录档案");
        EXPECT_TRUE(unreachableText().contains(because)) << unreachableText().toStdString();
        // Every command that needs the archive must be disabled; only reconnecting stays
        // available.
        for (const char* command : {"添加备份文件…", "添加文件夹…", "查看", "导出表格…"}) {
            EXPECT_FALSE(enabled(command)) << command;
        }
        EXPECT_TRUE(enabled("重新连接"));
    }
    void expectRecords(const char* shown) {
        EXPECT_TRUE(showsRecords());
        EXPECT_FALSE(showsUnreachable());
        EXPECT_EQ(counts(), QString::fromUtf8(shown));
        EXPECT_TRUE(enabled("添加备份文件…"));
    }

    // Members are destroyed in reverse order, so `window_`, declared last, goes before the
    // toolkit, office log and location it uses.
    testing::ScratchFolder scratch_;
    std::unique_ptr<PostgresServer> server_;
    ArchiveLocation location_;
    testing::ScriptedToolkit toolkit_;
    testing::OfficeLog office_;
    std::unique_ptr<ArchiveWindow> window_;
};

TEST_F(ArchiveWindowReconnect, TellsALostServerAndComesBackByTheButtonAndByItself) {
    server_->stopAtOnce();
    // Changing the filter makes the window query the stopped server, which is how the loss is
    // found.
    filterByNumber("3-");
    // Never counts of none, which would say the archive is empty.
    EXPECT_EQ(counts(), "无法使用试验记录档案");
    expectUnreachable("的连接断开了：terminating connection due to immediate shutdown command");
    EXPECT_TRUE(unreachableText().contains("秒后自动重试")) << unreachableText().toStdString();

    // Reconnecting while the server is still down gives a different reason: the window could not
    // connect at all.
    click("重新连接");
    expectUnreachable("无法连接试验记录档案 " + location_.describe());

    restartServer();
    click("重新连接");
    // After a reconnect the "3-" filter still applies: 4 of the 36 records.
    expectRecords("共 36 条记录，显示 4 条");
    EXPECT_EQ(window_->findChild<QTableView*>()->model()->index(0, 0).data().toString(), "003-110");

    // The second loss is left to the window's retry timer, with no click, so the wait allows up to
    // 60 seconds.
    server_->stopAtOnce();
    filterByNumber("");
    expectUnreachable("的连接断开了");
    restartServer();
    ASSERT_TRUE(processEventsUntil([this] { return showsRecords(); }, 60s))
        << "the window did not come back by itself: " << unreachableText().toStdString();
    expectRecords("共 36 条记录，显示 36 条");
    // A loss and a return, both ways, raise no notice box.
    EXPECT_TRUE(toolkit_.notices.isEmpty()) << toolkit_.notices.join('\n').toStdString();
}

// The server goes while an add waits inside its transaction: the add stops there, its notice
// tells the server's reason once, and the window shows the archive as unreachable.
TEST_F(ArchiveWindowReconnect, AnAddThatLosesTheServerStopsAndSaysWhy) {
    QStringList backups;
    // Three backups of 20 records each use numbers 100 to 102 before the dash, so none of them is
    // already in the archive.
    for (int file = 0; file < 3; ++file) {
        std::vector<RecordFields> records(20);
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].numberPart1 = static_cast<std::uint16_t>(100 + file);
            records[i].numberPart2 = static_cast<std::uint16_t>(i);
        }
        const auto bytes = backupFileBytes(records);
        backups << QString::fromStdString(
            (scratch_.path() / ("backup-" + std::to_string(file) + ".rcp")).string());
        QFile out(backups.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    const auto connectTo = [this](const QString& name) {
        // Each connection has its own name, so the holder on this thread and the watcher on the
        // other thread share none.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(location_.postgres.host);
        db.setPort(location_.postgres.port);
        db.setDatabaseName(location_.postgres.database);
        db.setUserName(location_.postgres.user);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    };
    {
        // Holds the backups table: the add waits inside its transaction.
        QSqlDatabase holder = connectTo("holder");
        // The holder keeps its transaction open with an exclusive lock, so the add's write to
        // `backups` blocks until that lock goes.
        QSqlQuery(holder).exec("BEGIN");
        ASSERT_TRUE(QSqlQuery(holder).exec("LOCK TABLE backups IN EXCLUSIVE MODE"));

        // The add runs on this thread; another watches it wait, then stops the server.
        bool sawTheWait = false;
        // The add blocks the calling thread, so watching it and stopping the server must happen on
        // another thread.
        std::thread stopper([&] {
            {
                QSqlDatabase watcher = connectTo("watcher");
                // The loop polls every 20 ms, for up to 60 seconds, until `pg_locks` shows an
                // ungranted lock. The server is stopped either way, and a wait that was never seen
                // fails below.
                for (QDeadlineTimer deadline(60000); !sawTheWait && !deadline.hasExpired();) {
                    QSqlQuery locks(watcher);
                    sawTheWait = locks.exec("SELECT count(*) FROM pg_locks WHERE NOT granted") &&
                                 locks.next() && locks.value(0).toInt() > 0;
                    if (!sawTheWait) {
                        QThread::msleep(20);
                    }
                }
            }
            // The watcher's scope has closed by this point, so no handle still refers to the
            // connection when it is removed.
            QSqlDatabase::removeDatabase("watcher");
            server_->stopAtOnce();
        });
        // The add returns only after the stopped server ends its blocked statement.
        window_->addPaths(backups);
        stopper.join();
        EXPECT_TRUE(sawTheWait);
    }
    QSqlDatabase::removeDatabase("holder");

    // One notice covers the whole add: no file stored, with the server's reason given once.
    ASSERT_EQ(toolkit_.notices.size(), 1);
    EXPECT_EQ(toolkit_.notices.front(),
              "添加了 0 个备份文件：0 条新记录，0 条记录已在档案中。\n与试验记录档案 " +
                  location_.describe() +
                  " 的连接断开了：terminating connection due to immediate shutdown command\n"
                  "正在添加的文件没有存入，其余的文件没有添加。");
    expectUnreachable("的连接断开了");

    restartServer();
    click("重新连接");
    // The count stays at 36, so none of the 60 new records were stored.
    expectRecords("共 36 条记录，显示 36 条");
}

}  // namespace
}  // namespace velmora
