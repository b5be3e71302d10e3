#pragma once

#include <QString>

#include <cstdlib>
#include <string>

#include "support/scratch_folder.h"

namespace velmora::testing {

// The archive of the benchmarks of searches: the one VELMORA_LARGE_ARCHIVE names, or else
// 1,001,600 tests (313 full backups) that make_large_archive (its path given) writes once per run
// into a scratch folder.
inline QString largeArchiveFile(const char* makeLargeArchive) {
    if (const char* named = std::getenv("VELMORA_LARGE_ARCHIVE")) {
        return QString::fromLocal8Bit(named);
    }
    static const ScratchFolder folder;
    static const std::string file = (folder.path() / "archive.sqlite").string();
    static const bool made =
        std::system(("'" + std::string(makeLargeArchive) + "' '" + file + "' 313").c_str()) == 0;
    if (!made) {
        std::abort();
    }
    return QString::fromStdString(file);
}

// The same archive with the 1,000 test objects of bulk_objects.h (make_large_archive --objects):
// the one VELMORA_LARGE_ARCHIVE_OBJECTS names, or else one written once per run.
inline QString largeArchiveWithObjectsFile(const char* makeLargeArchive) {
    if (const char* named = std::getenv("VELMORA_LARGE_ARCHIVE_OBJECTS")) {
        return QString::fromLocal8Bit(named);
    }
    static const ScratchFolder folder;
    static const std::string file = (folder.path() / "archive.sqlite").string();
    static const bool made =
        std::system(
            ("'" + std::string(makeLargeArchive) + "' '" + file + "' 313 --objects").c_str()) == 0;
    if (!made) {
        std::abort();
    }
    return QString::fromStdString(file);
}

}  // namespace velmora::testing
