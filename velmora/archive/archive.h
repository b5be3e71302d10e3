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
#include "archive/test_object.h"

namespace velmora {

// What adding one backup file did.
struct AddOutcome {
    bool alreadyAdded = false;  // the same file (by SHA-256) was added before; nothing changed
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

    // Adds the records of a backup file, all of them or none. A file added before costs its hash.
    AddOutcome addBackupFile(const QString& file, const AddProgress& progress = {});

    // Adds a backup that another archive holds, with its provenance there and its records in
    // list order, all of them or none; a backup held already (by SHA-256) is left alone.
    AddOutcome addArchivedBackup(const BackupProvenance& backup,
                                 const std::vector<IncomingRecord>& records,
                                 const AddProgress& progress = {});
    // Whether a backup file of this SHA-256 was added.
    bool knowsBackup(const QString& sha256) const;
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

    // The lab's test objects, each test of at most one: an object claims test numbers, and every
    // test whose number it claims is its own from the moment the test or the claim arrives,
    // unless the operator assigned the test by hand. An archive of a schema before objects
    // (read as it is) has none, and refuses every change of them.
    bool holdsTestObjects() const { return holdsTestObjects_; }
    // Every object by name, with its count of tests and its latest one.
    std::vector<TestObjectSummary> testObjects();
    std::optional<TestObject> testObject(const QString& name);
    // The names of the objects of a group, by name; the group's own object among them.
    QStringList testObjectsOfGroup(const QString& group);
    // Adds an object with its claims; gives how many held tests the claims made its own. Throws
    // OperatorFailure, changing nothing, when the name is taken or is empty, the kind is none of
    // testObjectKinds, a frequency range is upside down, or a claim overlaps a claim of
    // another object (naming that object).
    qint64 addTestObject(const TestObject& object);
    // Makes object `name` what `changed` says, its name included, on the same terms: claims
    // dropped let go of the tests they made its own (not of those assigned by hand), claims
    // added take the held tests they claim; gives how many tests the added claims took.
    qint64 changeTestObject(const QString& name, const TestObject& changed);
    // Removes an object and its claims; its tests go to the objects whose claims name them, as if
    // never assigned by hand, or to none.
    void removeTestObject(const QString& name);
    // Assigns by hand every test that `filter` selects, or the tests of `recordIds`, to object
    // `name`, or to no object for nothing; no claim ever undoes it. Gives how many tests.
    qint64 assignTests(const RecordFilter& filter, const std::optional<QString>& name);
    qint64 assignTests(const std::vector<qint64>& recordIds, const std::optional<QString>& name);
    // The hand assignments of another archive, each a test's 40 bytes and its object's name
    // (none for no object): every test here whose object the claims decide is assigned so by
    // hand, in one transaction; tests assigned by hand here keep theirs, and an object this
    // archive does not have is passed over. Gives how many were
    // assigned and how many kept another object.
    struct TakenAssignments {
        qint64 assigned = 0;
        qint64 keptOwn = 0;
    };
    TakenAssignments takeHandAssignments(
        const std::vector<std::pair<QByteArray, std::optional<QString>>>& assignments);

  private:
    // Stores a backup that is not held yet and its records, within the caller's write
    // transaction; gives how many of the records were new.
    int storeBackup(const BackupProvenance& backup, const std::vector<IncomingRecord>& records,
                    const AddProgress& progress);

    // Throws OperatorFailure for an archive of a schema without test objects.
    void requireTestObjects() const;
    // The id of the object of that name; throws OperatorFailure when there is none.
    qint64 testObjectId(const QString& name) const;
    // Throws OperatorFailure, naming what is wrong, for an object that cannot be stored as
    // object `id` (none: a new one) beside the others.
    void checkTestObject(const TestObject& object, std::optional<qint64> id) const;
    void writeTestObjectFields(const TestObject& object, qint64 id);
    // A claim stored for object `id`, and the held tests it claims made that object's, unless
    // assigned by hand; gives how many.
    qint64 storeClaim(qint64 id, const NumberClaim& claim);
    void dropClaim(qint64 id, const NumberClaim& claim);
    // The records from id `firstNewId` on given to the objects that claim their numbers, within
    // the caller's write transaction.
    void assignClaimedRecords(qint64 firstNewId);
    // Makes the records that `where` selects (a condition on records) the object's by hand,
    // within a write transaction of its own.
    qint64 assignTestsWhere(const QString& where, const QVariantList& values,
                            const std::optional<QString>& name);

    ArchiveLocation location_;
    std::unique_ptr<ArchiveConnection> connection_;
    bool readOnly_ = false;
    bool holdsTestObjects_ = false;
    RecordTable scanTable_;
};

}  // namespace velmora
