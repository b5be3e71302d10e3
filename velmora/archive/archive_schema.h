#pragma once

namespace velmora {

// The text of schema.sql, built into the program.
extern const char* const archiveSchemaSql;

}  // namespace velmora
