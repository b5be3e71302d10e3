#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "record/csv_field.h"
#include "record/test_record.h"

namespace velmora {

// Exit statuses of rcpdump.
inline constexpr int dumpOk = 0;
inline constexpr int dumpStoppedAtBadRecord = 1;
inline constexpr int dumpCannotRun = 2;

struct DumpOptions {
    bool csv = false;  // CSV instead of the list's lines
    bool bom = false;  // a UTF-8 byte-order mark first, for spreadsheets that guess otherwise
};

// Decodes the records of a backup file's buffer (its start and the one zero byte) into the
// table from row 0 and writes them as rcpdump does; returns rcpdump's exit status.
int dumpRecords(std::span<const std::uint8_t> buffer, const DumpOptions& options,
                RecordTable& table, std::ostream& out, std::ostream& err);

// rcpdump's whole behaviour, with the arguments after the program name as UTF-8 texts.
int runRcpdump(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace velmora
