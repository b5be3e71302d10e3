// rcparchive on a team archive that keeps it waiting: a table or the write lock held by another
// session of a server the test starts, and a server that lets it in and then never answers. Every
// wait ends within the limit the test sets, says what it waits for, and ends with exit status 2.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "record/record_encoder.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

using testing::PostgresServer;

// A server on a loopback port that lets one client in as PostgreSQL does, refusing encryption,
// and then reads what it is sent and never answers.
class SilentServer {
  public:
    SilentServer() : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 4) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~SilentServer() {
        ending_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }

  private:
    void serve() {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        // Timed reads, so that the test's end is never held up by this thread.
        const timeval patience{0, 100000};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        for (bool started = false; !ending_;) {
            char buffer[4096];
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got == 0) {
                break;
            }
            if (got < 8 || started) {
                continue;  // what comes after the start is never answered
            }
            const std::uint32_t code = ntohl(*reinterpret_cast<const std::uint32_t*>(buffer + 4));
            if (code == 80877103 || code == 80877104) {  // SSL or GSS encryption asked for
                send(client, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            started = true;
            std::string reply("R\0\0\0\x08\0\0\0\0", 9);  // authenticated
            for (const auto& [name, value] :
                 {std::pair<std::string, std::string>{"server_version", "15.0"},
                  {"client_encoding", "UTF8"},
                  {"standard_conforming_strings", "on"},
                  {"integer_datetimes", "on"}}) {
                const std::string body = name + '\0' + value + '\0';
                const std::uint32_t length = htonl(static_cast<std::uint32_t>(body.size() + 4));
                reply += 'S';
                reply.append(reinterpret_cast<const char*>(&length), 4);
                reply += body;
            }
            reply += std::string("K\0\0\0\x0c\0\0\0\x01\0\0\0\x01", 13);
            reply += std::string("Z\0\0\0\x05I", 6);  // ready for a query
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        close(client);
    }

    int listener_;
    int port_ = 0;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

class RcparchiveWaits : public ::testing::Test {
  protected:
    void writeConfig(const std::string& host, int port, const std::string& database) {
        const auto config = scratch_.path() / "config" / "velmora";
        std::filesystem::create_directories(config);
        std::ofstream(config / "velmora.conf")
            << "[archive]\nhost=" << host << "\nport=" << port << "\ndatabase=" << database
            << "\nuser=" << PostgresServer::user << "\n";
    }

    // rcparchive's status and standard error, run with waits of one second; a run that does not
    // end within 30 s is killed and fails the test.
    std::pair<int, QString> run(const QStringList& args) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((scratch_.path() / "config").string()));
        environment.insert("VELMORA_ARCHIVE_WAIT_SECONDS", "1");
        process.setProcessEnvironment(environment);
        process.start(RCPARCHIVE, args);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(10000);
            ADD_FAILURE() << "rcparchive " << args.join(' ').toStdString()
                          << " still waited after 30 s";
            return {-1, {}};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    testing::ScratchFolder scratch_;
};

struct HeldWait {
    const char* holding;  // what another session holds, in its open transaction
    QStringList args;     // rcparchive's
    const char* waiting;  // what rcparchive tells while it waits; empty for nothing
    const char* ending;   // how it tells that it gave up
};

TEST_F(RcparchiveWaits, WhatAnotherSessionHoldsIsWaitedForWithinTheLimit) {
    std::string whyNot;
    PostgresServer* server = PostgresServer::shared(whyNot);
    if (server == nullptr) {
        GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
    }
    const std::string database = server->newDatabase();
    writeConfig(server->socketFolder(), PostgresServer::port, database);
    const auto [added, addErr] = run({"add", SAMPLE_BACKUP});
    ASSERT_EQ(added, 0) << addErr.toStdString();
    std::vector<RecordFields> records(3);
    const auto bytes = backupFileBytes(records);
    std::ofstream(scratch_.path() / "other.rcp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    const HeldWait cases[] = {
        {"LOCK TABLE records IN ACCESS EXCLUSIVE MODE",
         {"list"},
         "",
         "被另一个连接锁住，等了 1 秒"},
        {"LOCK TABLE backups IN ACCESS EXCLUSIVE MODE",
         {"check"},
         "",
         "被另一个连接锁住，等了 1 秒"},
        // The archive's write lock, as another rcparchive adding holds it.
        {"SELECT pg_advisory_xact_lock(33325563618751073)",
         {"add", QString::fromStdString((scratch_.path() / "other.rcp").string())},
         "的写入锁：另一个程序正在添加或合并",
         "的写入锁超过 1 秒：另一个程序一直在写入；档案没有改动"},
    };
    for (const HeldWait& held : cases) {
        SCOPED_TRACE(held.holding);
        QSqlDatabase holder = QSqlDatabase::addDatabase("QPSQL", "holder");
        holder.setHostName(QString::fromStdString(server->socketFolder()));
        holder.setPort(PostgresServer::port);
        holder.setDatabaseName(QString::fromStdString(database));
        holder.setUserName(PostgresServer::user);
        ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
        QSqlQuery(holder).exec("BEGIN");
        ASSERT_TRUE(QSqlQuery(holder).exec(held.holding));

        const auto [status, err] = run(held.args);
        EXPECT_EQ(status, 2) << err.toStdString();
        EXPECT_TRUE(err.contains(held.waiting)) << err.toStdString();
        EXPECT_TRUE(err.contains(held.ending)) << err.toStdString();

        QSqlQuery(holder).exec("ROLLBACK");
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
    }
}

// Nothing the server ends itself ends this wait: the program cuts the connection.
TEST_F(RcparchiveWaits, AServerThatNeverAnswersIsCutOffAndToldOf) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    writeConfig("127.0.0.1", silent.port(), "velmora");
    const auto [status, err] = run({"list"});
    EXPECT_EQ(status, 2) << err.toStdString();
    EXPECT_TRUE(err.contains("正在等待试验记录档案 ")) << err.toStdString();
    EXPECT_TRUE(err.contains("的服务器回答（最多 3 秒）")) << err.toStdString();
    EXPECT_TRUE(err.contains("：服务器在 3 秒内没有回答")) << err.toStdString();
}

}  // namespace
}  // namespace velmora
