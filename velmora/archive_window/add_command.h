#pragma once

#include <QString>

#include <vector>

#include "archive_window/backup_tally.h"

namespace velmora {

class Archive;
class ProgressBox;

// Adds backup files to the archive one after the other, each all or nothing, a hundred steps of
// `progress` a file. A cancel leaves out the file in progress and the rest; so does a lost
// connection, which the tally tells. Other failures are told for their file and the add goes on.
BackupTally addBackups(Archive& archive, const std::vector<QString>& files, ProgressBox& progress);

}  // namespace velmora
