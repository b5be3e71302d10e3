// The archive's cases' fixture: each case runs against SQLite in a scratch folder and against a
// PostgreSQL server of the test's own.
#pragma once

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

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/archive.h"
#include "archive/schema2_test_support.h"
#include "record/record_encoder.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"

namespace velmora {

using testing::PostgresServer;
using Engine = ArchiveLocation::Engine;

// Set inside the mount namespace in which the full-disk case runs again.
constexpr const char* fullDiskVariable = "VELMORA_ARCHIVE_FULL_DISK";

// The SHA-256 of a file.
inline QByteArray fileDigest(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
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

    // Another archive of its own for the rest of the case: a new SQLite file, or a new database
    // on the server.
    void useNewArchive(const std::string& name) {
        if (GetParam() == Engine::sqlite) {
            location_.sqliteFile = path(scratch_.path() / (name + ".sqlite"));
        } else {
            database_ = server_->newDatabase();
            location_.postgres.database = QString::fromStdString(database_);
        }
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
    void execute(const QString& sql) const { executeAll({sql}); }

    // Statements in one session on the archive's database behind the program's back, the
    // database's checks of references off (SQLite's are off unless asked for).
    void executeAll(const QStringList& statements) const {
        if (GetParam() == Engine::postgresql) {
            ASSERT_TRUE(server_->runSql(database_,
                                        "SET session_replication_role = replica;\n" +
                                            statements.join(QStringLiteral(";\n")).toStdString()));
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "behind");
            db.setDatabaseName(location_.sqliteFile);
            ASSERT_TRUE(db.open());
            for (const QString& sql : statements) {
                QSqlQuery query(db);
                ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
            }
        }
        QSqlDatabase::removeDatabase("behind");
    }

    // A connection of the test's own to the archive's database, to be removed by its name.
    QSqlDatabase connectionBehind(const QString& name) const {
        QSqlDatabase db;
        if (GetParam() == Engine::sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(location_.sqliteFile);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            const PostgresArchive& p = location_.postgres;
            db.setHostName(p.host);
            db.setPort(p.port);
            db.setDatabaseName(p.database);
            db.setUserName(PostgresServer::user);
        }
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    // The first value a query gives, asked behind the program's back.
    QString valueBehind(const QString& sql) const {
        QString value;
        {
            QSqlQuery query(connectionBehind("value"));
            EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
            value = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase("value");
        return value;
    }

    // What the archive holds, to tell whether anything was written to it: the SQLite file's
    // bytes, or every table of the PostgreSQL database with its columns and rows.
    QByteArray contentDigest() const {
        if (GetParam() == Engine::sqlite) {
            return fileDigest(location_.sqliteFile);
        }
        QCryptographicHash digest(QCryptographicHash::Sha256);
        {
            QSqlDatabase db = connectionBehind("digest");
            QSqlQuery columns(db);
            EXPECT_TRUE(columns.exec(
                "SELECT table_name, column_name, data_type FROM information_schema.columns"
                " WHERE table_schema = current_schema() ORDER BY table_name, column_name"));
            QStringList tables;
            while (columns.next()) {
                const QString table = columns.value(0).toString();
                digest.addData((table + ' ' + columns.value(1).toString() + ' ' +
                                columns.value(2).toString() + '\n')
                                   .toUtf8());
                if (!tables.contains(table)) {
                    tables << table;
                }
            }
            for (const QString& table : tables) {
                QSqlQuery rows(db);
                EXPECT_TRUE(rows.exec("SELECT * FROM " + table));
                QStringList texts;
                while (rows.next()) {
                    QString row;
                    for (int c = 0; c < rows.record().count(); ++c) {
                        row += rows.value(c).toByteArray().toHex() + ' ';
                    }
                    texts << row;
                }
                texts.sort();
                digest.addData((table + '\n' + texts.join('\n')).toUtf8());
            }
        }
        QSqlDatabase::removeDatabase("digest");
        return digest.result();
    }

    // The rows a query gives, read behind the archive's back: each its values in text, NULL for
    // none.
    QStringList rowsBehind(const QString& sql) const {
        QStringList rows;
        {
            QSqlDatabase db = connectionBehind("rows");
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
            while (query.next()) {
                QStringList values;
                for (int c = 0; c < query.record().count(); ++c) {
                    values << (query.isNull(c) ? QStringLiteral("NULL")
                                               : query.value(c).toString());
                }
                rows << values.join(' ');
            }
        }
        QSqlDatabase::removeDatabase("rows");
        return rows;
    }

    QStringList probeArguments() const {
        if (GetParam() == Engine::sqlite) {
            return {"--sqlite", location_.sqliteFile};
        }
        const PostgresArchive& p = location_.postgres;
        return {"--postgres", p.host, QString::number(p.port), p.database, p.user};
    }

    // rcparchive on this archive: named by --archive, or configured in velmora.conf; its
    // standard error, then its standard output.
    int rcparchive(QStringList args, QString& output, const QStringList& runAs = {}) const {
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
        if (runAs.isEmpty()) {
            process.start(RCPARCHIVE, args);
        } else {
            process.start(runAs.front(), runAs.mid(1) << RCPARCHIVE << args);
        }
        process.waitForFinished(120000);
        // The messages first: what was listed or checked stays at the end.
        output =
            QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    testing::ScratchFolder scratch_;
    std::filesystem::path archiveFolder_;
    PostgresServer* server_ = nullptr;
    std::string database_;
    ArchiveLocation location_;
};

}  // namespace velmora
