/*
 * Adds backup files that were just imported to the archive, and each add opens the archive anew,
 * creating it when missing. ImportArchive resolves the location once, when it is built, so its
 * name and every later add use that same answer, or the same reason there is none.
 */
#include "archive/import_archiving.h"

#include "archive/archive.h"
#include "system/operator_failure.h"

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

ImportArchive::ImportArchive(const std::function<ArchiveLocation()>& location) {
    try {
        location_ = location();
    } catch (const OperatorFailure& failure) {
        // Only an OperatorFailure becomes the stored reason; any other exception still leaves the
        // constructor.
        unusable_ = QString::fromUtf8(failure.what());
    }
}

QString ImportArchive::name() const {
    return location_ ? QStringLiteral("试验记录档案：") + location_->describe()
                     : QStringLiteral("试验记录档案无法使用：") + unusable_;
}

std::optional<QString> ImportArchive::add(const QString& file) const {
    if (!location_) {
        return unusable_;
    }
    return archiveImportedFile(file, [this] { return *location_; });
}

}  // namespace velmora
