#pragma once

#include "archive_window/backup_tally.h"

namespace velmora {

class Archive;
struct ArchiveLocation;
class ProgressBox;

// Merges every backup of the archive at `other` into `archive`, a step of `progress` a backup
// once their count is known. A cancel leaves out the backup in progress and the rest; so does a
// lost connection, which the tally tells. A merge that cannot be done is told as a problem.
BackupTally mergeBackups(Archive& archive, const ArchiveLocation& other, ProgressBox& progress);

}  // namespace velmora
