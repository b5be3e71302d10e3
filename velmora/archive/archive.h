#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_location.h"
#include "archive/archived_record.h"
#include "archive/record_filter.h"

namespace velmora {

inline constexpr int archiveSchemaVersion = 1;

// What adding one backup file did.
struct AddOutcome {
    bool alreadyAdded = false;  // the same file (by SHA-256) was added before; nothing changed
    int newRecords = 0;
    int knownRecords = 0;  // already in the archive, or twice in this file
    // A damaged file: where its record list stops and why; the records before it were added.
    std::optional<std::string> stoppedAt;
    bool moreRecordsIgnored = false;  // records past the 3200th were left out, as the list does
};

// Called while a file is added, with the records done and the file's count; false cancels the
// add (ArchiveAddCancelled), which leaves the archive as it was before that file.
using AddProgress = std::function<bool(int done, int total)>;

// The backup files a path names: the file itself, or every *.rcp beneath a folder, in order.
std::vector<QString> backupFilesIn(const QString& fileOrFolder);

// The columns a search can be ordered by.
enum class RecordOrderKey {
    number,
    time,
    mode,
    outcome,
    frequency,
    lvOutput,
    testVoltage,
    lvCurrent,
    holdTime,
    inductance,
    capacitance,
    backup,
};
struct RecordOrder {
    RecordOrderKey key = RecordOrderKey::time;
    bool descending = false;
};

struct ArchiveCheck {
    int schemaVersion = 0;
    qint64 backups = 0;
    qint64 records = 0;
    qint64 links = 0;
    QStringList problems;  // empty for a sound archive
};

// The record archive: every backup file added to it, and every test in them stored once. Opens
// its connection on construction and closes it on destruction; used on one thread. Every
// failure throws ArchiveFailure with the operator's message.
class Archive {
  public:
    enum class Access {
        createWhenMissing,  // a missing SQLite archive is made, with its folder
        existingOnly,       // a missing SQLite archive is a failure
    };

    Archive(const ArchiveLocation& location, Access access);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveLocation& location() const { return location_; }
    // Searchable, but nothing can be added.
    bool readOnly() const { return readOnly_; }
    // Throws ArchiveFailure, telling the operator so, for a read-only archive.
    void requireWritable() const;

    // Adds the records of a backup file, all of them or none. A file added before costs its hash.
    AddOutcome addBackupFile(const QString& file, const AddProgress& progress = {});

    qint64 countRecords(const RecordFilter& filter);
    std::vector<ArchivedRecord> findRecords(const RecordFilter& filter, const RecordOrder& order,
                                            qint64 offset, int limit);

    // Integrity of the store and agreement of the counts.
    ArchiveCheck check();

    // The archive's own database connection.
    class Connection;

  private:
    void openSqlite(Access access);
    void openPostgres();
    void verifyOrCreate();
    void createSchema();
    QStringList tableNames() const;
    bool knowsBackup(const QString& sha256) const;

    ArchiveLocation location_;
    std::unique_ptr<Connection> connection_;
    bool readOnly_ = false;
    RecordTable scanTable_;
};

}  // namespace velmora
