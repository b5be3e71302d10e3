#include "cli/rcparchive.h"

#include <QDate>

#include <algorithm>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_failure.h"
#include "cli/command_line.h"
#include "record/csv_field.h"
#include "record/record_texts.h"

namespace velmora {
namespace {

const char* const usage =
    "Usage: rcparchive [--archive PATH] add FILE|FOLDER...\n"
    "       rcparchive [--archive PATH] list [--from DATE] [--to DATE] [--number TEXT] [--csv]\n"
    "       rcparchive [--archive PATH] check\n"
    "       rcparchive --help | --version\n"
    "\n"
    "Keeps the test records of touch-screen backup files (.rcp) in Velmora's record archive,\n"
    "each test once, however many backups hold it, and finds them again.\n"
    "\n"
    "  add FILE|FOLDER...  add backup files; a folder adds every *.rcp file beneath it. Each\n"
    "                      file is added whole or not at all; a file added before is skipped\n"
    "                      after its SHA-256 is compared. A damaged file adds the records\n"
    "                      before the damage, as Velmora's list shows them.\n"
    "  list                print the archived records, oldest test first: record number, date\n"
    "                      and time, mode, outcome, frequency, low-voltage output, test\n"
    "                      voltage, low-voltage current, withstand time, inductance and\n"
    "                      capacitance as Velmora shows them, and the backup file that first\n"
    "                      brought the record\n"
    "    --from DATE       tests on DATE (YYYY-MM-DD) or later\n"
    "    --to DATE         tests on DATE or earlier\n"
    "    --number TEXT     record number: 12-345 for both parts, 12 or 12- for the first,\n"
    "                      -345 for the second\n"
    "    --csv             CSV (UTF-8, RFC 4180, lines ending in CR LF): a header, then per\n"
    "                      record its 19 display texts, as rcpdump --csv writes them, and the\n"
    "                      backup file\n"
    "  check               check the archive's integrity and counts\n"
    "  --archive PATH      the SQLite archive PATH instead of the configured archive (a\n"
    "                      PostgreSQL database named in ~/.config/velmora/velmora.conf, else\n"
    "                      ~/.local/share/velmora/archive.sqlite)\n"
    "\n"
    "Exit status:\n"
    "  0  add: every file was added or was there already; list: the records were printed;\n"
    "     check: the archive is sound\n"
    "  1  add: some files could not be added, or were damaged and added up to the damage\n"
    "     (stderr names each); check: problems were found (stdout names them)\n"
    "  2  the archive cannot be opened, is no archive, is newer than this program or is\n"
    "     read-only (for add), the output cannot be written, or the arguments are wrong\n";

const char* const csvColumnNames[] = {"year",        "month",       "day",         "hour",
                                      "minute",      "second",      "numberPart1", "numberPart2",
                                      "result",      "mode",        "frequency",   "lvOutput",
                                      "testVoltage", "lvCurrent",   "inductance",  "capacitance",
                                      "holdHours",   "holdMinutes", "holdSeconds", "backup"};

struct Arguments {
    std::optional<std::string> archive;
    std::string command;
    std::vector<std::string> operands;  // add's files and folders
    RecordFilter filter;
    bool csv = false;
};

// Nothing, with the reason in `error`, for arguments that cannot be used.
std::optional<Arguments> parseArguments(std::span<const std::string> args, std::string& error) {
    Arguments parsed;
    std::size_t i = 0;
    const auto optionValue = [&](const std::string& option) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (parsed.command.empty()) {
            if (arg == "--archive" && !parsed.archive) {
                if (!(parsed.archive = optionValue(arg)) || parsed.archive->empty()) {
                    error = "--archive needs a file";
                    return std::nullopt;
                }
            } else if (arg == "add" || arg == "list" || arg == "check") {
                parsed.command = arg;
            } else {
                error = "unknown command or option: " + arg;
                return std::nullopt;
            }
        } else if (parsed.command == "add") {
            parsed.operands.push_back(arg);
        } else if (parsed.command == "list" && (arg == "--from" || arg == "--to")) {
            const auto value = optionValue(arg);
            const QDate day =
                value ? QDate::fromString(QString::fromStdString(*value), Qt::ISODate) : QDate();
            if (!day.isValid()) {
                error = arg + " needs a date written YYYY-MM-DD";
                return std::nullopt;
            }
            (arg == "--from" ? parsed.filter.from : parsed.filter.to) = day;
        } else if (parsed.command == "list" && arg == "--number") {
            const auto value = optionValue(arg);
            const auto number =
                value ? parseNumberQuery(QString::fromStdString(*value)) : std::nullopt;
            if (!number) {
                error = "--number needs a record number such as 12-345, 12 or -345";
                return std::nullopt;
            }
            parsed.filter.numberPart1 = number->part1;
            parsed.filter.numberPart2 = number->part2;
        } else if (parsed.command == "list" && arg == "--csv" && !parsed.csv) {
            parsed.csv = true;
        } else {
            error = "unexpected argument to " + parsed.command + ": " + arg;
            return std::nullopt;
        }
    }
    if (parsed.command.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    if (parsed.command == "add" && parsed.operands.empty()) {
        error = "add needs at least one file or folder";
        return std::nullopt;
    }
    return parsed;
}

int addFiles(Archive& archive, const Arguments& arguments, std::ostream& out, std::ostream& err) {
    int files = 0;
    int failed = 0;
    int newRecords = 0;
    int knownRecords = 0;
    for (const std::string& operand : arguments.operands) {
        for (const QString& file : backupFilesIn(QString::fromStdString(operand))) {
            ++files;
            const std::string name = file.toStdString();
            try {
                const AddOutcome added = archive.addBackupFile(file);
                if (added.alreadyAdded) {
                    out << name << ": already in the archive\n";
                    continue;
                }
                out << name << ": " << added.newRecords << " new, " << added.knownRecords
                    << " already known\n";
                newRecords += added.newRecords;
                knownRecords += added.knownRecords;
                if (added.stoppedAt) {
                    ++failed;
                    err << "rcparchive: " << name << ": " << *added.stoppedAt << '\n';
                }
            } catch (const ArchiveFailure& failure) {
                ++failed;
                err << "rcparchive: " << name << ": " << failure.what() << '\n';
            }
        }
    }
    out << files << (files == 1 ? " file, " : " files, ") << newRecords << " new records, "
        << knownRecords << " already known\n";
    return failed > 0 ? archivePartly : archiveOk;
}

// One record of the list: its texts as Velmora shows them, the time as the report writes it.
std::string listText(const TestRecord& r) {
    using C = Column;
    std::string line = testNumberText(r) + "  " + r[C::year] + "-" + r[C::month] + "-" + r[C::day] +
                       " " + r[C::hour] + ":" + r[C::minute] + ":" + r[C::second];
    for (const std::string& text :
         {r[C::mode], r[C::result], r[C::frequency], r[C::lvOutput], r[C::testVoltage],
          r[C::lvCurrent], holdTimeText(r), r[C::inductance], r[C::capacitance]}) {
        line += "  " + text;
    }
    return line;
}

int listRecords(Archive& archive, const Arguments& arguments, std::ostream& out) {
    constexpr int page = 1000;
    ArchivedRecordDecoder decoder;
    if (arguments.csv) {
        for (std::size_t c = 0; c < std::size(csvColumnNames); ++c) {
            out << (c == 0 ? "" : ",") << csvColumnNames[c];
        }
        out << "\r\n";
    }
    for (qint64 offset = 0;; offset += page) {
        const std::vector<ArchivedRecord> records =
            archive.findRecords(arguments.filter, {}, offset, page);
        for (const ArchivedRecord& archived : records) {
            const std::optional<TestRecord> record = decoder.decode(archived.raw);
            if (!record) {
                continue;
            }
            const std::string backup = archived.backupName.toStdString();
            if (arguments.csv) {
                for (std::size_t c = 1; c < columnCount; ++c) {
                    out << (c == 1 ? "" : ",") << csvField(record->columns[c]);
                }
                out << ',' << csvField(backup) << "\r\n";
            } else {
                out << listText(*record) << "  " << backup << '\n';
            }
        }
        if (records.size() < page) {
            return archiveOk;
        }
    }
}

int checkArchive(Archive& archive, std::ostream& out) {
    const ArchiveCheck check = archive.check();
    out << "archive: " << archive.location().describe().toStdString() << '\n'
        << "schema version: " << check.schemaVersion << '\n'
        << "backups: " << check.backups << '\n'
        << "records: " << check.records << '\n'
        << "backup records: " << check.links << '\n';
    for (const QString& problem : check.problems) {
        out << "problem: " << problem.toStdString() << '\n';
    }
    out << (check.problems.isEmpty() ? "ok\n" : "damaged\n");
    return check.problems.isEmpty() ? archiveOk : archivePartly;
}

int written(std::ostream& out, std::ostream& err, int status) {
    return flushStandardOutput(out, err, "rcparchive", "the output") ? status : archiveCannotRun;
}

}  // namespace

int runRcparchive(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  ArchiveLocation (*configured)()) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcparchive") + "\n");
        return written(out, err, archiveOk);
    }
    std::string error;
    const auto arguments = parseArguments(args, error);
    if (!arguments) {
        err << "rcparchive: " << error << "\n\n" << usage;
        return archiveCannotRun;
    }
    try {
        const ArchiveLocation location =
            arguments->archive
                ? ArchiveLocation::sqlite(QString::fromStdString(*arguments->archive))
                : configured();
        Archive archive(location, arguments->command == "add" ? Archive::Access::createWhenMissing
                                                              : Archive::Access::existingOnly);
        if (arguments->command == "add") {
            archive.requireWritable();
            return written(out, err, addFiles(archive, *arguments, out, err));
        }
        if (arguments->command == "list") {
            return written(out, err, listRecords(archive, *arguments, out));
        }
        return written(out, err, checkArchive(archive, out));
    } catch (const ArchiveFailure& failure) {
        out.flush();
        err << "rcparchive: " << failure.what() << '\n';
        return archiveCannotRun;
    }
}

}  // namespace velmora
