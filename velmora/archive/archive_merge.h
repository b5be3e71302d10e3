#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace velmora {

// What merging one backup of another archive did.
struct MergedBackup {
    QString name;  // the backup's file as the other archive keeps it
    // alreadyAdded: this archive held the same file (by SHA-256) before.
    AddOutcome outcome;
    // Why the backup was left out: its provenance is not what an add writes (a name, size,
    // SHA-256, time or adder that no add makes), or its rows in the other archive do not hold
    // together.
    std::optional<std::string> refused;
    // Why the backup, merged, does not count as added (its file, added later, is added as new):
    // its record list does not hold together with its size or its own count.
    std::optional<std::string> unverified;
};

// How a merge is followed while it runs.
struct MergeWatch {
    // After each backup of the other archive, with how many of them are done.
    std::function<void(const MergedBackup& backup, int done, int total)> merged;
    // While a backup's records are stored; false cancels the merge (ArchiveAddCancelled), the
    // backup in progress left out whole and the ones before it kept.
    AddProgress storing;
    // A test object, claim or hand assignment of the other archive that was not taken as it is
    // there (an object of the same name with another requirement, a claim that overlaps one of
    // this archive's), one line for the operator each.
    std::function<void(const QString& notice)> objectNotice;
    // Every so often while another SQLite archive is read; false cancels the merge
    // (ArchiveAddCancelled), the backups before kept.
    std::function<bool()> reading;
};

// The other archive a merge names: a configuration file (*.conf) read as velmora.conf is read,
// for a PostgreSQL archive, else an SQLite archive file.
ArchiveLocation mergedArchiveLocation(const QString& named);

// Adds every backup of another archive to `archive`, in the order the other archive got them,
// each with its provenance and in a transaction of its own: a merge cut short and run again ends
// with the archive that one uninterrupted merge makes. The other archive is only read. Throws
// OperatorFailure when either archive fails, when the other one is no archive, or is `archive`
// itself.
void mergeArchive(Archive& archive, const ArchiveLocation& other, const MergeWatch& watch);

}  // namespace velmora
