/*
 * Runs mergeArchive with a watch whose callbacks fill a BackupTally and move the progress box,
 * then returns the tally. Each merged backup sets backupsDone, and storing and reading report that
 * count. The bar therefore moves a step per backup rather than per stored item. A cancel, a lost
 * connection or another operator failure ends the merge and is recorded in the tally instead of
 * being thrown.
 */
#include "archive_window/merge_command.h"

#include "archive/archive_merge.h"
#include "desktop/toolkit.h"
#include "system/operator_failure.h"

namespace velmora {

BackupTally mergeBackups(Archive& archive, const ArchiveLocation& other, ProgressBox& progress) {
    BackupTally tally;
    int backupsDone = 0;
    const MergeWatch watch{
        .merged =
            [&](const MergedBackup& backup, int done, int total) {
                progress.setTotal(total);
                backupsDone = done;
                // A refused backup becomes a problem line only and is not stored; an unverified
                // one is counted and also listed.
                if (backup.refused) {
                    tally.refuse(backup.name, QString::fromStdString(*backup.refused));
                } else {
                    tally.count(backup.name, backup.outcome);
                    if (backup.unverified) {
                        tally.refuse(backup.name, QString::fromStdString(*backup.unverified));
                    }
                }
            },
        .storing = [&progress, &backupsDone](int, int) { return progress.advance(backupsDone); },
        .objectNotice = [&tally](const QString& notice) { tally.problems << notice; },
        .reading = [&progress, &backupsDone] { return progress.advance(backupsDone); },
    };
    try {
        mergeArchive(archive, other, watch);
    } catch (const ArchiveAddCancelled&) {
        tally.cancelled = true;
    } catch (const ArchiveConnectionLost& failure) {
        tally.lost = QString::fromUtf8(failure.what());
    } catch (const OperatorFailure& failure) {
        tally.problems << QStringLiteral("合并没有完成：") + QString::fromUtf8(failure.what());
    }
    return tally;
}

}  // namespace velmora
