#pragma once

#include "archive/archive.h"
#include "archive/archive_merge.h"

namespace velmora {

// The test objects of another archive and their claims taken into `archive` by name, before its
// backups are: an object this archive has keeps its own fields and requirement, and a claim
// that overlaps a claim of another object here is left out; each is told through `watch`.
void mergeTestObjects(Archive& archive, const ArchiveConnection& other, const MergeWatch& watch);

// The hand assignments of another archive taken into `archive`, after its backups are.
void mergeHandAssignments(Archive& archive, const ArchiveConnection& other,
                          const MergeWatch& watch);

}  // namespace velmora
