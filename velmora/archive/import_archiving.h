#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "archive/archive_location.h"

namespace velmora {

// Adds a backup file that Velmora has just imported to the archive. Returns why it could not be
// added, worded for the operator; nothing when it was added, or was there already.
std::optional<QString> archiveImportedFile(
    const QString& file,
    const std::function<ArchiveLocation()>& location = configuredArchiveLocation);

// The archive Velmora's imports go to, read from the configuration once, as Velmora starts: the
// archive the window names is the one every import of the run goes to.
class ImportArchive {
  public:
    explicit ImportArchive(
        const std::function<ArchiveLocation()>& location = configuredArchiveLocation);

    // As rcparchive tells it: "试验记录档案：" and the archive, or why there is none to use.
    QString name() const;
    // Adds a file just imported, as archiveImportedFile does.
    std::optional<QString> add(const QString& file) const;

  private:
    std::optional<ArchiveLocation> location_;
    QString unusable_;  // why the configuration names no archive that can be used
};

}  // namespace velmora
