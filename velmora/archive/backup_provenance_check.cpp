// What a backup from another archive must be to be taken as an add would have made it, and the
// lines `check` gives for backups that are not.
#include "archive/backup_provenance_check.h"

#include <QDateTime>
#include <QRegularExpression>

#include "record/backup_import.h"

namespace velmora {
namespace {

// The decoder reads a record's bytes 0 to 37; the scan's zero after the file's end may stand in
// for the last of them.
constexpr qint64 lastRecordSmallestPart = 37;
// A file's path on any system (Windows' longest included), an adder's name on any system.
constexpr qsizetype longestName = 32767;
constexpr qsizetype longestAdder = 1024;

const QString unverifiedMark = QStringLiteral(" unverified ");

bool isText(const QVariant& value) {
    return !value.isNull() && value.typeId() == QMetaType::QString;
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// As QFileInfo::absoluteFilePath writes it: from the root, or from a drive on Windows.
bool isAbsolutePath(const QString& path) {
    static const QRegularExpression absolute(QStringLiteral("^(/|[A-Za-z]:/)"));
    return absolute.match(path).hasMatch();
}

bool isSha256(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// As an add writes the time: QDateTime's ISO form of a UTC time, to the second.
bool isAddedAt(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    return form.match(text).hasMatch() && QDateTime::fromString(text, Qt::ISODate).isValid();
}

// The hash a backup claims: its column, or what an unverified one keeps of it.
QString claimedSha256(const QString& stored) {
    const qsizetype mark = stored.indexOf(unverifiedMark);
    return mark < 0 ? stored : stored.left(mark);
}

}  // namespace

qint64 smallestBackupSize(qint64 positions) {
    return (positions - 1) * static_cast<qint64>(recordSize) + lastRecordSmallestPart;
}

bool backupHoldsTogether(qint64 size, qint64 count, qint64 first, qint64 last) {
    return count >= 1 && count <= static_cast<qint64>(maxRecords) && first == 1 && last == count &&
           size >= smallestBackupSize(count);
}

QString unverifiedSha256(const QString& claimed, qint64 backupId) {
    return claimed + unverifiedMark + QString::number(backupId);
}

QString unverifiedSha256Pattern(const QString& claimed) {
    return claimed + unverifiedMark + QLatin1Char('%');
}

std::optional<BackupProvenance> provenanceAsAddMakesIt(const QVariant& name, const QVariant& size,
                                                       const QVariant& sha256,
                                                       const QVariant& addedAt,
                                                       const QVariant& addedBy,
                                                       std::string& fault) {
    const auto refused = [&fault](const char* why) {
        fault = std::string("在其他档案中的") + why + "，没有合并";
        return std::nullopt;
    };
    if (!isText(name) || name.toString().isEmpty()) {
        return refused("文件名不存在");
    }
    if (hasControlCharacter(name.toString())) {
        return refused("文件名含有控制字符");
    }
    if (!isAbsolutePath(name.toString()) || name.toString().size() > longestName) {
        return refused("文件名不是完整的路径");
    }
    bool whole = false;
    const qint64 bytes = size.toLongLong(&whole);
    // A whole number however the engine's driver gives it (QPSQL a BIGINT as text), never a
    // fraction or bytes.
    if (size.isNull() || size.typeId() == QMetaType::Double ||
        size.typeId() == QMetaType::QByteArray || !whole || bytes < 0) {
        return refused("大小不是文件的字节数");
    }
    if (!isText(sha256) || !isSha256(sha256.toString())) {
        return refused("SHA-256 不是 64 位小写十六进制数");
    }
    if (!isText(addedAt) || !isAddedAt(addedAt.toString())) {
        return refused("添加时间不是 ISO 8601 的 UTC 日期和时间");
    }
    if (!isText(addedBy) || hasControlCharacter(addedBy.toString()) ||
        addedBy.toString().size() > longestAdder) {
        return refused("添加人不是用户名");
    }
    return BackupProvenance{name.toString(), bytes, sha256.toString(), addedAt.toString(),
                            addedBy.toString()};
}

QStringList backupProblems(const ArchiveConnection& connection) {
    QStringList problems;
    qint64 untrue = 0;
    QSqlQuery backups = connection.run(
        QStringLiteral("SELECT name, size, sha256, added_at, added_by FROM backups"));
    while (backups.next()) {
        std::string fault;
        const QVariant sha256 = backups.value(2);
        if (!provenanceAsAddMakesIt(backups.value(0), backups.value(1),
                                    sha256.isNull() ? sha256 : claimedSha256(sha256.toString()),
                                    backups.value(3), backups.value(4), fault)) {
            ++untrue;
        }
    }
    if (untrue != 0) {
        problems << QStringLiteral(
                        "%1 个备份文件的来历（文件名、大小、SHA-256、添加时间或添加人）"
                        "不是添加时写下的样子")
                        .arg(untrue);
    }
    const qint64 apart =
        connection
            .value(QStringLiteral(
                       "SELECT COUNT(*) FROM backups b LEFT JOIN (SELECT backup_id, COUNT(*) AS n,"
                       " MIN(position) AS first, MAX(position) AS last FROM backup_records"
                       " GROUP BY backup_id) p ON p.backup_id = b.id"
                       " WHERE p.n IS NULL OR p.n > %1 OR p.first <> 1 OR p.last <> p.n"
                       " OR b.size < (p.n - 1) * %2 + %3")
                       .arg(maxRecords)
                       .arg(recordSize)
                       .arg(lastRecordSmallestPart))
            .toLongLong();
    if (apart != 0) {
        problems << QStringLiteral("%1 个备份文件的记录列表与文件的大小不符").arg(apart);
    }
    const qint64 unverified =
        connection
            .value(QStringLiteral("SELECT COUNT(*) FROM backups WHERE sha256 LIKE ?"),
                   {unverifiedSha256Pattern(QStringLiteral("%"))})
            .toLongLong();
    if (unverified != 0) {
        problems << QStringLiteral(
                        "%1 个合并来的备份文件所含的记录与它的大小或 SHA-256 不符，"
                        "不算作已添加：那个文件再添加时作为新文件存入")
                        .arg(unverified);
    }
    return problems;
}

}  // namespace velmora
