/*
 * Adds backup files in turn, gives each a hundred progress steps, and folds each file's result or
 * failure into a BackupTally. The loop ends when the tally no longer goes on or when progress
 * refuses to advance.
 */
#include "archive_window/add_command.h"

#include "archive/archive.h"
#include "desktop/toolkit.h"
#include "system/operator_failure.h"

namespace velmora {

BackupTally addBackups(Archive& archive, const std::vector<QString>& files, ProgressBox& progress) {
    BackupTally tally;
    for (std::size_t i = 0; i < files.size() && tally.goesOn(); ++i) {
        // File i owns steps i*100 to i*100+100, so the third file (i = 2) runs from 200 to 300.
        const int base = static_cast<int>(i) * 100;
        // A cancel while the window answered between two files stops before the next.
        if (!progress.advance(base)) {
            tally.cancelled = true;
            break;
        }
        const auto goOn = [&progress, base](int done, int total) {
            // Maps the archive's done/total onto this file's hundred steps: 30 done of 120 at base
            // 200 advances to 225, and a total of 0 counts as finished.
            return progress.advance(base + (total > 0 ? done * 100 / total : 100));
        };
        try {
            tally.count(files[i], archive.addBackupFile(files[i], goOn));
        } catch (const ArchiveAddCancelled&) {
            tally.cancelled = true;
        } catch (const ArchiveConnectionLost& failure) {
            tally.lost = QString::fromUtf8(failure.what());
        } catch (const OperatorFailure& failure) {
            tally.refuse(files[i], QString::fromUtf8(failure.what()));
        }
    }
    return tally;
}

}  // namespace velmora
