#pragma once

#include <QStringList>

namespace velmora {

// Statements that make a new archive one of schema version 2, as the programs before test
// objects made it.
inline QStringList toSchemaVersion2() {
    return {"DROP INDEX records_by_object",
            "ALTER TABLE records DROP COLUMN object_by_hand",
            "ALTER TABLE records DROP COLUMN object_id",
            "DROP TABLE number_claims",
            "DROP TABLE test_objects",
            "UPDATE archive_info SET value = '2' WHERE name = 'schema_version'"};
}

}  // namespace velmora
