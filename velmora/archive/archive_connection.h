#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "archive/archive_location.h"
#include "archive/other_archive_reading.h"
#include "archive/server_silence_watch.h"
#include "system/operator_failure.h"

namespace velmora {

// The connection to a PostgreSQL archive was cut (the server stopped or went out of reach):
// nothing more can be done on it, and every later statement would fail the same way.
class ArchiveConnectionLost : public OperatorFailure {
  public:
    using OperatorFailure::OperatorFailure;
};

// The archive stayed locked by another connection, or its server gave no answer, past the wait
// limit: every later statement would wait as long again, so nothing more is tried on it.
class ArchiveWaitExpired : public ArchiveConnectionLost {
  public:
    using ArchiveConnectionLost::ArchiveConnectionLost;
};

enum class ArchiveAccess {
    // A missing SQLite archive is made, with its folder; a new empty database gets the schema.
    createWhenMissing,
    // Only an archive that is there is used: a missing or empty one is a failure, and nothing is
    // made.
    existingOnly,
    // As existingOnly, and opened for reading alone: not a byte of it is ever written, as another
    // archive that is only read from.
    readOnly,
};

// The archive's own database connection, opened on construction on either engine and closed on
// destruction, and its statements; every failure throws OperatorFailure with the operator's
// message. Used on one thread.
class ArchiveConnection {
  public:
    ArchiveConnection(const ArchiveLocation& location, ArchiveAccess access);
    ArchiveConnection(const ArchiveConnection&) = delete;
    ArchiveConnection& operator=(const ArchiveConnection&) = delete;

    const ArchiveLocation& location() const { return location_; }
    ArchiveLocation::Engine engine() const { return location_.engine; }
    // How the operator is told which archive is meant.
    QString archiveName() const { return location_.describe(); }
    // An SQLite archive that this user or its file system lets no one write; it was opened for
    // reading only.
    bool openedReadOnly() const { return openedReadOnly_; }
    // Whether the database held nothing of anyone when it was opened: a PostgreSQL database, or
    // an SQLite file that was missing or had no byte (once a creation cut short was rolled back).
    // Only such a database may get the schema; an SQLite file with a database of no tables belongs
    // to someone else.
    bool openedEmpty() const { return openedEmpty_; }
    // Sets the journal and sync modes of an SQLite archive that may be written; called only
    // once the file is known to be an archive of ours, as both modes are written into it.
    void prepareForWriting() const;
    // Whether records may be added: for PostgreSQL the user's privileges and the server's mode,
    // asked once the archive's tables exist.
    bool mayAdd() const;

    QSqlDatabase database() const { return QSqlDatabase::database(registration_.name, false); }
    // False once the connection was found cut.
    bool connected() const;
    [[noreturn]] void fail(const QSqlError& error) const;
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    void plain(const QString& sql) const;
    QVariant value(const QString& sql, const QVariantList& values = {}) const;

    // The tables there are; a file that is no database at all is refused here, before any write.
    QStringList tableNames() const;
    [[noreturn]] void failNotAnArchive() const;

    // The watch over a team archive's statements, that the statements run through libpq itself
    // keep armed too; none for SQLite.
    ServerSilenceWatch* silenceWatch() const { return silenceWatch_.get(); }
    // Another archive that is read: `goOn` is asked every so often while an SQLite one is read,
    // and false cancels. Throws ArchiveAddCancelled or OperatorFailure when a read was cut short,
    // as its rows then end early without an error of Qt's.
    void whileReading(std::function<bool()> goOn);
    void requireWholeReads() const;

  private:
    // The connection in Qt's register of connections, closed and removed however its opening
    // ends.
    struct Registration {
        Registration(const QString& driver, QString connectionName);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        QString name;
    };

    void openSqlite(ArchiveAccess access);
    // Where no PostgreSQL client library is built in, refuses with the reason.
    void openPostgres(ArchiveAccess access);
    // Another team archive, which is only read.
    void readEverythingInOneReadOnlyTransaction();
    // Throws ArchiveConnectionLost once the connection is gone, before Qt is asked to use it.
    void requireConnected() const;
    // Before each statement: the connection stands, no read was cut short, its time starts.
    void startStatement() const;
    [[noreturn]] void failLost(const QString& reason) const;

    friend class WriteTransaction;

    ArchiveLocation location_;
    // The server's word as it ended the connection; kept from libpq's notices, so it must
    // outlive the connection.
    QString serverShutdownReason_;
    Registration registration_;
    bool openedReadOnly_ = false;
    bool openedEmpty_ = true;
    mutable QString lostReason_;  // why the connection was cut; empty while it stands
    // A WriteTransaction is open: PostgreSQL would take a second BEGIN as the same transaction,
    // and its COMMIT would commit the first one half done.
    mutable bool writing_ = false;
    // Declared after the registration: ended before the connection it watches is closed.
    std::unique_ptr<ServerSilenceWatch> silenceWatch_;
    std::unique_ptr<SqliteReadingBound> readingBound_;
};

// The archive's write lock and transaction, rolled back unless committed. Two programs adding at
// once wait here for each other.
class WriteTransaction {
  public:
    explicit WriteTransaction(const ArchiveConnection& connection);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();
    void commit();

  private:
    void rollback();

    const ArchiveConnection& connection_;
    bool committed_ = false;
};

}  // namespace velmora
