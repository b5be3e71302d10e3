#pragma once

namespace velmora {

class ArchiveConnection;
enum class ArchiveAccess;

inline constexpr int archiveSchemaVersion = 3;
// The first version that holds test objects.
inline constexpr int testObjectsSchemaVersion = 3;

// The text of schema.sql, built into the program.
extern const char* const archiveSchemaSql;

// Makes sure the connection leads to an archive this program can use, writing nothing before it
// knows: an empty database gets the schema when `access` allows it to be made; anything else
// that is no archive, or an archive of a newer version, is refused unchanged (OperatorFailure).
// An archive of an older version is upgraded when it may be written, else read as it is. Gives
// the version of the archive as it is now.
int prepareArchiveSchema(const ArchiveConnection& connection, ArchiveAccess access);

}  // namespace velmora
