#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/scratch_folder.h"

namespace velmora::testing {

// A private PostgreSQL server: its own cluster in a scratch folder, listening on a Unix socket in
// that folder only, run as an ordinary user (nobody when the tests run as root), stopped and
// removed at its end. One is shared by a test program; a test that stops the server has its own.
class PostgresServer {
  public:
    static constexpr int port = 5432;  // the socket's name; nothing listens on the network
    static constexpr const char* user = "velmora";

    // The server, started at the first call; null, with the reason in whyNot, when it cannot run.
    static PostgresServer* shared(std::string& whyNot) {
        static std::string failure;
        static std::unique_ptr<PostgresServer> server = start(failure);
        whyNot = failure;
        return server.get();
    }

    // A server of the test's own, which it may stop and start again; null, with the reason in
    // whyNot, when it cannot run.
    static std::unique_ptr<PostgresServer> own(std::string& whyNot) { return start(whyNot); }

    ~PostgresServer() { stopAtOnce(); }

    // Stops the server as an operator's immediate shutdown does: every connection is cut.
    void stopAtOnce() const {
        runAsServer(pgctl() + " -D " + data() + " -m immediate stop >/dev/null 2>&1");
    }

    // The postmaster's process, as its pid file names it; 0 when none runs.
    pid_t postmaster() const {
        std::ifstream pidFile(data() + "/postmaster.pid");
        long pid = 0;
        return pidFile >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
    }

    // Starts the stopped server again on the same socket; false, with its log, when it did not.
    bool startAgain(std::string& whyNot) const {
        if (!startPostmaster()) {
            whyNot = readFile("server.log");
            return false;
        }
        return true;
    }

    std::string socketFolder() const { return folder_.path().string(); }

    // A fresh, empty database of its own for one test.
    std::string newDatabase() {
        const std::string name = "archive_" + std::to_string(++databases_);
        runSql("postgres", "CREATE DATABASE " + name);
        return name;
    }

    // Runs SQL as the server's superuser; false when it fails.
    bool runSql(const std::string& database, const std::string& sql) const {
        const std::string file = (folder_.path() / "statement.sql").string();
        std::ofstream(file) << sql << ";\n";
        return run(bin_ + "/psql -X -q -v ON_ERROR_STOP=1 -h " + socketFolder() + " -p " +
                   std::to_string(port) + " -U " + user + " -d " + database + " -f " + file +
                   " >/dev/null") == 0;
    }

    // Makes a folder the server's user owns, for a tablespace.
    void handOver(const std::filesystem::path& folder) const { ownedByServer(folder); }

  private:
    PostgresServer(std::string bin) : bin_(std::move(bin)) {}

    static std::unique_ptr<PostgresServer> start(std::string& failure) {
        std::string bin;
        for (const char* version : {"15", "16", "17", "14", "13"}) {
            const std::string candidate = std::string("/usr/lib/postgresql/") + version + "/bin";
            if (std::filesystem::exists(candidate + "/initdb")) {
                bin = candidate;
                break;
            }
        }
        if (bin.empty()) {
            failure = "no PostgreSQL server installed (Debian's postgresql package)";
            return nullptr;
        }
        if (geteuid() == 0 && getpwnam("nobody") == nullptr) {
            failure = "running as root, and there is no user nobody to run the server";
            return nullptr;
        }
        std::unique_ptr<PostgresServer> server(new PostgresServer(bin));
        ownedByServer(server->folder_.path());
        if (server->runAsServer(bin + "/initdb -D " + server->data() + " -U " + user +
                                " --auth=trust -E UTF8 --locale=C.UTF-8 >" +
                                server->socketFolder() + "/initdb.log 2>&1") != 0) {
            failure = "initdb failed: " + server->readFile("initdb.log");
            return nullptr;
        }
        if (!server->startPostmaster()) {
            failure = "the server did not start: " + server->readFile("server.log");
            return nullptr;
        }
        return server;
    }

    // pg_ctl waits, bounded by its own time-out, until the server takes connections.
    bool startPostmaster() const {
        return runAsServer(pgctl() + " -D " + data() + " -l " + socketFolder() +
                           "/server.log -w -o \"-k " + socketFolder() +
                           " -c listen_addresses= -p " + std::to_string(port) +
                           "\" start >/dev/null 2>&1") == 0;
    }

    static void ownedByServer(const std::filesystem::path& folder) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody != nullptr && chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                std::perror("chown");
            }
        }
    }

    std::string data() const { return socketFolder() + "/data"; }
    std::string pgctl() const { return bin_ + "/pg_ctl"; }

    static int run(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int runAsServer(const std::string& command) const {
        return run(geteuid() == 0
                       ? "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + command +
                             "'"
                       : command);
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(folder_.path() / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchFolder folder_;
    std::string bin_;
    int databases_ = 0;
};

}  // namespace velmora::testing
