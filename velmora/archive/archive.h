#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stdexcept>

#include "archive/archive_connection.h"
#include "archive/archive_location.h"
#include "archive/archived_record.h"
#include "archive/record_filter.h"
#include "archive/record_order.h"
#include "archive/record_storage.h"

namespace velmora {

// What adding one backup file did.
struct AddOutcome {
    // The same file (by SHA-256, holding the same records) was added before; nothing changed.
    bool alreadyAdded = false;
    int newRecords = 0;
    int knownRecords = 0;  // already in the archive, or twice in this file
    // A damaged file: where its record list stops and why; the records before it were added.
    std::optional<std::string> stoppedAt;
    bool moreRecordsIgnored = false;  // records past the 3200th were left out, as the list does
};

// Where a backup came from, as the archive keeps it.
struct BackupProvenance {
    QString name;  // the file's full path where it was added
    qint64 size = 0;
    QString sha256;
    QString addedAt;  // ISO 8601, UTC
    QString addedBy;
};

// Called while a file is added, with the records done and the file's count; false cancels the
// add (ArchiveAddCancelled), which leaves the archive as it was before that file.
using AddProgress = std::function<bool(int done, int total)>;

// An add stopped by the operator; the file in progress is left out whole.
class ArchiveAddCancelled : public std::runtime_error {
  public:
    ArchiveAddCancelled() : std::runtime_error("cancelled") {}
};

// The backup files a path names: the file itself, or every *.rcp beneath a folder, in order.
std::vector<QString> backupFilesIn(const QString& fileOrFolder);

struct ArchiveCheck {
    int schemaVersion = 0;
    qint64 backups = 0;
    qint64 records = 0;
    qint64 links = 0;
    QStringList problems;  // one line each, for the operator; empty for a sound archive
};

// The record archive: every backup file added to it, and every test in them stored once. Opens
// its connection on construction and closes it on destruction; used on one thread. Every
// failure throws OperatorFailure with the operator's message.
//
// Its parts: the connection and write lock (archive_connection), the schema (archive_schema),
// adding (archive_add), searching (archive_search), checking (archive_check) and taking the
// backups of another archive (archive_merge).
class Archive {
  public:
    using Access = ArchiveAccess;

    Archive(const ArchiveLocation& location, Access access);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveLocation& location() const { return location_; }
    // Searchable, but nothing can be added.
    bool readOnly() const { return readOnly_; }
    // Throws OperatorFailure, telling the operator so, for a read-only archive.
    void requireWritable() const;

    // Adds the records of a backup file, all of them or none. A file added before costs its hash
    // and the reading of its record list, which must be the file's: a backup of the same SHA-256
    // that holds other records (one a merge brought) stops counting as added, and the file is
    // added as new.
    AddOutcome addBackupFile(const QString& file, const AddProgress& progress = {});

    // Adds a backup that another archive holds, with its provenance there and its records in
    // list order, all of them or none; a backup held already (by SHA-256) is left alone. One that
    // does not hold together (`heldTogether` false) is stored as not added (unverifiedSha256),
    // so that its file, added later, is added as new.
    AddOutcome addArchivedBackup(const BackupProvenance& backup,
                                 const std::vector<IncomingRecord>& records,
                                 const AddProgress& progress = {}, bool heldTogether = true);
    // Whether a backup file of this SHA-256 was added.
    bool knowsBackup(const QString& sha256) const;
    // Whether a backup that does not count as added claims this SHA-256.
    bool knowsUnverifiedBackup(const QString& sha256) const;
    // Whether `other` leads to this very archive, by whatever name.
    bool isReachedBy(const ArchiveConnection& other) const;

    qint64 countRecords(const RecordFilter& filter);
    // Up to `limit` records in `order`, from the one after `after` (from the first for an empty
    // key): a page continues where the page before it ended, whatever lies before.
    std::vector<ArchivedRecord> findRecords(const RecordFilter& filter, const RecordOrder& order,
                                            const RecordKey& after, int limit);
    // The key of the record `count` places after `after`, stepped to in the order's index
    // without fetching the records between; nothing when there are fewer.
    std::optional<RecordKey> keyAfter(const RecordFilter& filter, const RecordOrder& order,
                                      const RecordKey& after, qint64 count);

    // Integrity of the store and agreement of the counts.
    ArchiveCheck check();

  private:
    // Stores a backup that is not held yet and its records, within the caller's write
    // transaction; gives how many of the records were new.
    int storeBackup(const BackupProvenance& backup, const std::vector<IncomingRecord>& records,
                    const AddProgress& progress, bool heldTogether = true);
    // Whether a backup of this SHA-256 was added, and whether it holds these records, its
    // file's, at positions 1..n.
    enum class Known { no, same, other };
    Known knownBackup(const QString& sha256, const std::vector<IncomingRecord>& records) const;

    ArchiveLocation location_;
    std::unique_ptr<ArchiveConnection> connection_;
    bool readOnly_ = false;
    RecordTable scanTable_;
};

}  // namespace velmora
