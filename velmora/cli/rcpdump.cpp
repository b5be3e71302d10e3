#include "cli/rcpdump.h"

#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "record/backup_import.h"
#include "system/system_text.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

const char* const usage =
    "Usage: rcpdump [--csv] [--bom] [--] FILE\n"
    "\n"
    "Prints the test records of a touch-screen backup file (.rcp) the way Velmora's import\n"
    "lists them, decoded by the same code.\n"
    "\n"
    "  rcpdump FILE        one list line per record, as in Velmora's record list\n"
    "  rcpdump --csv FILE  CSV (UTF-8, RFC 4180, lines ending in CR LF): a header, then per\n"
    "                      record its sequence number and its 19 display texts\n"
    "  --bom               begin the output with a UTF-8 byte-order mark, so that a\n"
    "                      spreadsheet opening the CSV by double-click reads the Chinese\n"
    "                      texts right\n"
    "  --                  ends the options: a file name after it may begin with '-'\n"
    "  rcpdump --help      this text\n"
    "  rcpdump --version   the version\n"
    "\n"
    "Exit status:\n"
    "  0  the records were read to the end of the data, to the first position without a\n"
    "     record marker, or to the limit of 3200 records (records beyond it are ignored,\n"
    "     as Velmora ignores them; a note on stderr says so)\n"
    "  1  the scan stopped at a record that cannot be decoded (the file ends inside it, or\n"
    "     a value is too wide for its column); the records before it are printed and\n"
    "     stderr names the record, its byte offset and the reason\n"
    "  2  the file cannot be read (stderr gives the system's reason), the output cannot be\n"
    "     written, or the arguments are wrong\n";

const char* const columnNames[columnCount] = {
    "spare",      "year",        "month",       "day",         "hour",
    "minute",     "second",      "numberPart1", "numberPart2", "result",
    "mode",       "frequency",   "lvOutput",    "testVoltage", "lvCurrent",
    "inductance", "capacitance", "holdHours",   "holdMinutes", "holdSeconds"};

// RFC 4180 ends every record, the header's included, with CR LF.
constexpr const char* csvLineEnd = "\r\n";

// Writes each listed record as the import lists it, or as CSV.
class DumpView : public ImportView {
  public:
    DumpView(std::ostream& out, bool csv, const RecordTable& table)
        : out_(out), csv_(csv), table_(table) {}

    void appendLine(const std::string& line) override {
        if (!csv_) {
            out_ << line << '\n';
            return;
        }
        const TestRecord& record = table_.row(row_++);
        out_ << sequenceText(counter_);
        for (std::size_t c = 1; c < columnCount; ++c) {
            out_ << ',' << csvField(record.columns[c]);
        }
        out_ << csvLineEnd;
    }
    // The sequence, then the names of columns 1 to 19.
    void writeCsvHeader() {
        out_ << "seq";
        for (std::size_t c = 1; c < columnCount; ++c) {
            out_ << ',' << columnNames[c];
        }
        out_ << csvLineEnd;
    }
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

  private:
    std::ostream& out_;
    bool csv_;
    const RecordTable& table_;
    int row_ = 0;
    std::string counter_ = "0";
};

std::string failureReason(const DecodeFailure& failure) {
    const std::string column = columnNames[static_cast<std::size_t>(failure.column)];
    if (failure.kind == DecodeFailure::Kind::pastBuffer) {
        return "the file ends inside it (byte " + std::to_string(failure.byteOffset) +
               " of the record, for column " + column + ", is missing)";
    }
    return "the value of column " + column + " is too wide for it";
}

struct Arguments {
    DumpOptions options;
    std::string file;
};

std::optional<Arguments> parseArguments(std::span<const std::string> args) {
    Arguments parsed;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--csv" && !parsed.options.csv) {
            parsed.options.csv = true;
        } else if (!optionsEnded && arg == "--bom" && !parsed.options.bom) {
            parsed.options.bom = true;
        } else if (!arg.empty() && (optionsEnded || arg[0] != '-') && parsed.file.empty()) {
            parsed.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.file.empty()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int dumpRecords(std::span<const std::uint8_t> buffer, const DumpOptions& options,
                RecordTable& table, std::ostream& out, std::ostream& err) {
    DumpView view(out, options.csv, table);
    if (options.bom) {
        out << "\xEF\xBB\xBF";
    }
    if (options.csv) {
        view.writeCsvHeader();
    }
    const ScanOutcome outcome = scanRecords(buffer, table, view);
    // A full disk or a closed pipe must not pass for a complete listing.
    if (!flushStandardOutput(out, err, "rcpdump", "the records")) {
        return dumpCannotRun;
    }
    if (outcome.end == ScanOutcome::End::undecodable) {
        err << "rcpdump: stopped at record " << outcome.listed + 1 << " (byte offset "
            << outcome.listed * recordSize << "): " << failureReason(*outcome.failure) << '\n';
        return dumpStoppedAtBadRecord;
    }
    if (outcome.moreRecordsIgnored) {
        err << "rcpdump: the file holds more than " << maxRecords << " records; those after record "
            << maxRecords << " were ignored\n";
    }
    return dumpOk;
}

int runRcpdump(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcpdump") + "\n");
        return flushStandardOutput(out, err, "rcpdump", "the text") ? dumpOk : dumpCannotRun;
    }
    if (const auto unknown = firstUnknownOption(args, {"--csv", "--bom"}, {})) {
        err << "rcpdump: unknown option " << *unknown << "\n\n" << usage;
        return dumpCannotRun;
    }
    const auto arguments = parseArguments(args);
    if (!arguments) {
        err << "rcpdump: expected one backup file, optionally after --csv and --bom\n\n" << usage;
        return dumpCannotRun;
    }
    std::error_code failure;
    const auto bytes = readBackupFile(fileSystemPath(arguments->file), failure);
    if (!bytes) {
        err << "rcpdump: " << backupReadFailureText(fileSystemPath(arguments->file), failure)
            << '\n';
        return dumpCannotRun;
    }
    RecordTable table;
    return dumpRecords(*bytes, arguments->options, table, out, err);
}

}  // namespace velmora
