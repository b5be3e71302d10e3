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

}  // namespace velmora
