#pragma once

#include <QString>

#include <optional>

namespace velmora {

// A team archive on a PostgreSQL server. No password: libpq finds it itself (~/.pgpass, its
// service file, PGPASSWORD).
struct PostgresArchive {
    QString host;  // a name, an address, or the folder of a Unix socket
    int port = 5432;
    QString database;
    QString user;
    QString sslmode;  // one of libpq's modes; empty leaves libpq's default
};

// Where the archive lives: an SQLite file, or a PostgreSQL database.
struct ArchiveLocation {
    enum class Engine { sqlite, postgresql };
    Engine engine = Engine::sqlite;
    QString sqliteFile;
    PostgresArchive postgres;

    static ArchiveLocation sqlite(const QString& file);
    // How the operator is told which archive is meant: the file, or postgresql://user@host/db.
    QString describe() const;
};

// Whether this build holds PostgreSQL's client library (the Windows one does not), and what an
// operator is told where a team archive is asked of one without.
bool teamArchivesBuiltIn();
inline constexpr const char* teamArchivesMissing =
    "这一版 Velmora 没有 PostgreSQL 的连接库，不能使用团队的 PostgreSQL 档案";

// libpq's sslmode values; any other configured value is refused rather than passed on.
bool isKnownSslMode(const QString& mode);

// The archive velmora.conf names ([archive] host, port, database, user, sslmode), else
// archive.sqlite in the user's data folder. Throws OperatorFailure for a setting it cannot use.
ArchiveLocation configuredArchiveLocation();

// The archive a configuration file names, read strictly: a missing file, or one without an
// [archive] section, names none. Anything it cannot take for sure (another section or key, a
// key given twice, a value with a comma, a password) is refused with the file and the line, so
// that a slip never sends the records to another archive than the one meant.
std::optional<ArchiveLocation> archiveLocationIn(const QString& configFile);

}  // namespace velmora
