#include "archive/import_archiving.h"

#include "archive/archive.h"

namespace velmora {

std::optional<QString> archiveImportedFile(const QString& file,
                                           const std::function<ArchiveLocation()>& location) {
    try {
        Archive archive(location(), Archive::Access::createWhenMissing);
        archive.addBackupFile(file);
        return std::nullopt;
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

}  // namespace velmora
