// Adding backup files: each read once (its SHA-256 over all of it, its records from the start the
// import scans) and stored in one transaction, each record once however many files hold it.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include "archive/archive.h"
#include "archive/record_storage.h"
#include "record/backup_import.h"
#include "system/operator_failure.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

// A backup file as read once: its hash and size from all of it, and the start that the
// import's scan takes.
struct BackupContent {
    QString path;
    qint64 size = 0;
    QString sha256;
    std::vector<std::uint8_t> start;
};

// Read as the import reads it, so that a FIFO or a device is refused at once, as rcpdump and
// rcpreport refuse it, instead of being waited on.
BackupContent readBackup(const QString& path) {
    const std::filesystem::path file = fileSystemPath(path.toStdString());
    BackupContent content;
    // Where the file came from, not only its name: the folder tells one day's backups from
    // another's.
    content.path = QFileInfo(path).absoluteFilePath();
    content.start.reserve(readLimit);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::error_code failure = readBackupFilePieces(file, [&](ByteBuffer piece) {
        hash.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        keepFileStart(content.start, piece);
        content.size += static_cast<qint64>(piece.size());
        return true;
    });
    if (failure) {
        throw OperatorFailure(backupReadFailureText(file, failure));
    }
    appendEndOfFileByte(content.start);
    content.sha256 = QString::fromLatin1(hash.result().toHex());
    return content;
}

// The bytes of listed record `index` as they were read; a record that the file's end cut inside
// its last, never-read bytes is completed with the zeros the scan read there.
QByteArray rawRecord(const std::vector<std::uint8_t>& buffer, int index) {
    const std::size_t offset = static_cast<std::size_t>(index) * recordSize;
    const std::size_t available = std::min(recordSize, buffer.size() - offset);
    QByteArray raw(reinterpret_cast<const char*>(buffer.data() + offset),
                   static_cast<qsizetype>(available));
    raw.append(static_cast<qsizetype>(recordSize - available), '\0');
    return raw;
}

const char* undecodableReason(const ScanOutcome& scan) {
    return scan.failure->kind == DecodeFailure::Kind::pastBuffer ? "文件在这条记录中间结束"
                                                                 : "有数值超出它的栏宽";
}

std::string stoppedAtText(const ScanOutcome& scan) {
    const std::size_t number = scan.listed + 1;
    const char* why = undecodableReason(scan);
    return "备份文件在第 " + std::to_string(number) + " 条记录（字节偏移 " +
           std::to_string(scan.listed * recordSize) + "）处损坏：" + why + "；只存入了它之前的 " +
           std::to_string(scan.listed) + " 条记录";
}

QString currentUserName() {
#ifdef Q_OS_UNIX
    if (const passwd* user = getpwuid(geteuid())) {
        return QString::fromLocal8Bit(user->pw_name);
    }
    return QString::number(geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

}  // namespace

std::vector<QString> backupFilesIn(const QString& fileOrFolder) {
    if (!QFileInfo(fileOrFolder).isDir()) {
        return {fileOrFolder};
    }
    std::vector<QString> files;
    QDirIterator found(fileOrFolder, {QStringLiteral("*.rcp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        files.push_back(found.next());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Archive::knowsBackup(const QString& sha256) const {
    return connection_->value(QStringLiteral("SELECT id FROM backups WHERE sha256 = ?"), {sha256})
        .isValid();
}

AddOutcome Archive::addBackupFile(const QString& file, const AddProgress& progress) {
    requireWritable();
    const BackupContent content = readBackup(file);
    CounterOnlyView view;
    const ScanOutcome scan = scanRecords(content.start, scanTable_, view);
    // A file without a single record is no backup to keep, whatever an older add made of it.
    if (scan.listed == 0) {
        if (scan.end == ScanOutcome::End::undecodable) {
            throw OperatorFailure(std::string("不是备份文件：第 1 条记录无法解码（") +
                                  undecodableReason(scan) + "），没有存入档案");
        }
        throw OperatorFailure(
            "没有试验记录：文件开头没有记录标记，不是备份文件或是空的备份文件，"
            "没有存入档案");
    }
    AddOutcome outcome;
    if (knowsBackup(content.sha256)) {
        outcome.alreadyAdded = true;
        return outcome;
    }
    if (scan.end == ScanOutcome::End::undecodable) {
        outcome.stoppedAt = stoppedAtText(scan);
    }
    outcome.moreRecordsIgnored = scan.moreRecordsIgnored;
    const int listed = static_cast<int>(scan.listed);
    std::vector<IncomingRecord> records(static_cast<std::size_t>(listed));
    for (int i = 0; i < listed; ++i) {
        IncomingRecord& record = records[static_cast<std::size_t>(i)];
        record.raw = rawRecord(content.start, i);
        record.fields = typedFields(scanTable_.row(i));
    }

    WriteTransaction transaction(*connection_);
    // The same file may have been added by another program while this one waited for the lock.
    if (knowsBackup(content.sha256)) {
        transaction.commit();
        outcome.alreadyAdded = true;
        return outcome;
    }
    outcome.newRecords =
        storeBackup({content.path, content.size, content.sha256,
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODate), currentUserName()},
                    records, progress);
    outcome.knownRecords = listed - outcome.newRecords;
    transaction.commit();
    return outcome;
}

int Archive::storeBackup(const BackupProvenance& backup, const std::vector<IncomingRecord>& records,
                         const AddProgress& progress) {
    const qint64 backupId =
        connection_->value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM backups"))
            .toLongLong();
    connection_->run(
        QStringLiteral("INSERT INTO backups (id, name, size, sha256, added_at, added_by,"
                       " new_records, known_records) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
        {backupId, backup.name, backup.size, backup.sha256, backup.addedAt, backup.addedBy});

    const qint64 firstNewId =
        connection_->value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM records"))
            .toLongLong();
    const int listed = static_cast<int>(records.size());
    const int newRecords =
        storeBackupRecords(*connection_, backupId, records, [&progress, listed](int stored) {
            if (progress && !progress(stored, listed)) {
                throw ArchiveAddCancelled();
            }
        });
    // The new tests go to the objects that claim their numbers, in the same transaction; the
    // tests held before got theirs when they came or when the claim was made.
    assignClaimedRecords(firstNewId);
    if (progress && !progress(listed, listed)) {
        throw ArchiveAddCancelled();
    }
    connection_->run(
        QStringLiteral("UPDATE backups SET new_records = ?, known_records = ? WHERE id = ?"),
        {newRecords, listed - newRecords, backupId});
    return newRecords;
}

}  // namespace velmora
