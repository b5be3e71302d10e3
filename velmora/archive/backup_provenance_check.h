#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>

#include "archive/archive.h"

namespace velmora {

// The smallest file that an add lists `positions` records of: every record but the last whole,
// and of the last the bytes the decoder reads (the file's end may cut the unread rest). More is
// always possible: bytes without a record marker may follow, and a damaged record, and records
// past the 3200th.
qint64 smallestBackupSize(qint64 positions);

// Whether a backup of `size` bytes whose list holds records at positions first..last, `count` of
// them, is one that an add can have made: 1 to 3200 records at 1..count, and a size that holds
// them.
bool backupHoldsTogether(qint64 size, qint64 count, qint64 first, qint64 last);

// The SHA-256 column of a backup that does not count as added: one that came through a merge and
// does not hold together, or one whose records an add found to differ from its file's. It keeps
// the hash it claimed, while the unique column stays free for the real file.
QString unverifiedSha256(const QString& claimed, qint64 backupId);
// The LIKE pattern of every such column for the hash claimed.
QString unverifiedSha256Pattern(const QString& claimed);

// A backup's provenance as another archive holds it (name, size, sha256, added_at, added_by,
// each as the engine gave it), checked to be what an add writes: an absolute path without
// control characters, 64 lowercase hexadecimal digits, a size of at least one record, an
// ISO 8601 UTC date and time, an adder without control characters; nothing of it NULL. Nothing,
// with the operator's reason in `fault`, for anything else.
std::optional<BackupProvenance> provenanceAsAddMakesIt(const QVariant& name, const QVariant& size,
                                                       const QVariant& sha256,
                                                       const QVariant& addedAt,
                                                       const QVariant& addedBy, std::string& fault);

// The problems of the archive's backups that `check` reports: provenance that no add writes,
// record lists that do not hold together with their files' sizes, and backups that do not count
// as added.
QStringList backupProblems(const ArchiveConnection& connection);

}  // namespace velmora
