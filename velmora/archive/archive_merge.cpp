// Taking the backups of another archive: each read from it in turn and stored through the add's
// own insertion, with the name, size, hash and adder it has there.
#include "archive/archive_merge.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>

#include "archive/archive_schema.h"
#include "archive/test_object_merge.h"
#include "system/operator_failure.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

// One backup as the other archive holds it: the id there, used only to read its record list, and
// the provenance it is stored with here.
struct OtherBackup {
    qint64 id = 0;
    BackupProvenance provenance;
};

// Reads every backup row of the other archive into memory before any backup is stored. Rows are
// ordered by id, so backups are added here in the order the other archive took them.
std::vector<OtherBackup> backupsOf(const ArchiveConnection& other) {
    QSqlQuery rows =
        other.run(QStringLiteral("SELECT id, name, size, sha256, added_at, added_by FROM backups"
                                 " ORDER BY id"));
    std::vector<OtherBackup> backups;
    while (rows.next()) {
        backups.push_back(
            {rows.value(0).toLongLong(),
             {rows.value(1).toString(), rows.value(2).toLongLong(), rows.value(3).toString(),
              rows.value(4).toString(), rows.value(5).toString()}});
    }
    return backups;
}

// A backup's records in list order; nothing, with the reason, when its rows do not hold together.
std::vector<IncomingRecord> recordsOf(const ArchiveConnection& other, qint64 backupId,
                                      ArchivedRecordDecoder& decoder, std::string& damage) {
    // The LEFT JOIN keeps a list entry whose record row is gone; its raw value comes back null and
    // is reported as missing rather than undecodable.
    QSqlQuery rows = other.run(QStringLiteral("SELECT l.position, r.raw FROM backup_records l"
                                              " LEFT JOIN records r ON r.id = l.record_id"
                                              " WHERE l.backup_id = ? ORDER BY l.position"),
                               {backupId});
    std::vector<IncomingRecord> records;
    while (rows.next()) {
        const std::string number = std::to_string(records.size() + 1);
        // Positions must run 1, 2, 3 without a gap. With positions 1 and 3, the second row arrives
        // while one record is held, so it expects 2 and finds 3. The whole backup is then refused
        // as lacking its 2nd record.
        if (rows.value(0).toLongLong() != static_cast<qint64>(records.size()) + 1) {
            damage = "在其他档案中残缺：记录列表缺少第 " + number + " 条，没有合并";
            return {};
        }
        const QByteArray raw = rows.value(1).toByteArray();
        const std::optional<TestRecord> record = decoder.decode(raw);
        if (!record) {
            damage = "在其他档案中残缺：第 " + number + " 条记录" +
                     (rows.value(1).isNull() ? "不存在" : "无法解码") + "，没有合并";
            return {};
        }
        // Keeps the raw bytes beside the decoded fields, so the record is stored with the bytes
        // the other archive held.
        records.push_back({raw, typedFields(*record)});
    }
    // An empty list also sets damage, so mergeArchive refuses a backup with no records instead of
    // adding an empty one.
    if (records.empty()) {
        damage = "在其他档案中没有记录，没有合并";
    }
    return records;
}

}  // namespace

AddOutcome Archive::addArchivedBackup(const BackupProvenance& backup,
                                      const std::vector<IncomingRecord>& records,
                                      const AddProgress& progress) {
    requireWritable();
    AddOutcome outcome;
    WriteTransaction transaction(*connection_);
    // The hash is checked inside the write transaction, before any row is stored; a backup already
    // known adds nothing and is reported as alreadyAdded.
    if (knowsBackup(backup.sha256)) {
        transaction.commit();
        outcome.alreadyAdded = true;
        return outcome;
    }
    const int listed = static_cast<int>(records.size());
    outcome.newRecords = storeBackup(backup, records, progress);
    // Records listed but not new were already held: 6 listed with 4 new gives 2 known.
    outcome.knownRecords = listed - outcome.newRecords;
    transaction.commit();
    return outcome;
}

bool Archive::isReachedBy(const ArchiveConnection& other) const {
    if (other.engine() != location_.engine) {
        return false;
    }
    // For SQLite, two names reach the same archive when they name the same file, hard links
    // included. The error_code overload gives false instead of throwing when either file cannot be
    // examined.
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        std::error_code failure;
        return std::filesystem::equivalent(
            fileSystemPath(location_.sqliteFile.toStdString()),
            fileSystemPath(other.location().sqliteFile.toStdString()), failure);
    }
    // A server's host may be named in several ways; a lock of a key of chance taken here is seen
    // there only on the same server and database.
    const QVariantList key = {QRandomGenerator::global()->bounded(1, 0x7fffffff),
                              QRandomGenerator::global()->bounded(1, 0x7fffffff)};
    // If this connection cannot take the lock, the two archives are taken as different.
    if (!connection_->value(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), key).toBool()) {
        return false;
    }
    // A lock taken with two integer keys shows in pg_locks with classid and objid holding the keys
    // and objsubid 2. The other connection counts it only in its own current database.
    const bool seen =
        other
            .value(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory'"
                                  " AND classid::bigint = ? AND objid::bigint = ?"
                                  " AND objsubid = 2 AND database = (SELECT oid FROM pg_database"
                                  " WHERE datname = current_database())"),
                   key)
            .toLongLong() > 0;
    // The lock is released whatever the other side saw, so the random key is not left held on this
    // connection.
    connection_->value(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), key);
    return seen;
}

ArchiveLocation mergedArchiveLocation(const QString& named) {
    // The suffix is compared without case, so NAME.CONF is also read as a configuration file.
    if (!named.endsWith(QLatin1String(".conf"), Qt::CaseInsensitive)) {
        return ArchiveLocation::sqlite(named);
    }
    if (std::optional<ArchiveLocation> location = archiveLocationIn(named)) {
        return *location;
    }
    // archiveLocationIn gives nothing both for a missing file and for one without [archive];
    // checking whether the file exists tells the two apart for the operator.
    const std::string file = QDir::toNativeSeparators(named).toStdString();
    if (!QFileInfo::exists(named)) {
        throw OperatorFailure("没有找到档案的配置文件：" + file);
    }
    throw OperatorFailure(file + " 中没有 [archive] 节，没有指明试验记录档案");
}

void mergeArchive(Archive& archive, const ArchiveLocation& other, const MergeWatch& watch) {
    // Writability is required before the other archive is opened or read.
    archive.requireWritable();
    const ArchiveConnection source(other, ArchiveAccess::readOnly);
    const bool otherHoldsTestObjects =
        prepareArchiveSchema(source, ArchiveAccess::readOnly) >= testObjectsSchemaVersion;
    // The self check runs after the other archive is opened and its schema version read, so a file
    // that is no archive fails there first.
    if (archive.isReachedBy(source)) {
        throw OperatorFailure("不能把试验记录档案 " + other.describe().toStdString() +
                              " 合并到它自己");
    }
    // The objects and their claims first, so that every test added takes its object as an add
    // does; the hand assignments once their tests are here.
    const bool withTestObjects = otherHoldsTestObjects && archive.holdsTestObjects();
    if (withTestObjects) {
        mergeTestObjects(archive, source, watch);
    } else if (otherHoldsTestObjects && watch.objectNotice) {
        watch.objectNotice(
            QStringLiteral("本档案的结构版本较旧，其他档案的试品、认领的试验编号和"
                           "人工指定没有合并"));
    }
    const std::vector<OtherBackup> backups = backupsOf(source);
    const int total = static_cast<int>(backups.size());
    ArchivedRecordDecoder decoder;
    int done = 0;
    // done counts every backup, whether added, already known or refused, so the last call reports
    // total of total. An ArchiveAddCancelled thrown from storing leaves the loop, with the backups
    // before it already committed in their own transactions.
    for (const OtherBackup& backup : backups) {
        MergedBackup merged{backup.provenance.name, {}, {}};
        // A repeated merge costs a look-up for each backup it made before.
        if (archive.knowsBackup(backup.provenance.sha256)) {
            merged.outcome.alreadyAdded = true;
        } else {
            std::string damage;
            const std::vector<IncomingRecord> records =
                recordsOf(source, backup.id, decoder, damage);
            if (damage.empty()) {
                merged.outcome =
                    archive.addArchivedBackup(backup.provenance, records, watch.storing);
            } else {
                merged.refused = damage;
            }
        }
        if (watch.merged) {
            watch.merged(merged, ++done, total);
        }
    }
    // Skipped whenever test objects were skipped above, and never reached when the loop throws.
    if (withTestObjects) {
        mergeHandAssignments(archive, source, watch);
    }
}

}  // namespace velmora
