#include "cli/rcpreport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/command_line.h"
#include "cli/record_selection.h"
#include "record/backup_import.h"
#include "record/record_texts.h"
#include "report/report_batch.h"

namespace velmora {
namespace {

const char* const usage =
    "Usage: rcpreport [-o FOLDER] [--pdf] [--] BACKUP.rcp [RECORDS]\n"
    "\n"
    "Writes the test reports of the records of a touch-screen backup file (.rcp), each filled\n"
    "exactly as Velmora's \"导出试验报告\" fills it, in one session of the office (a new\n"
    "office takes over every few hundred reports, which keeps its memory under 400 MiB).\n"
    "\n"
    "  RECORDS    the records to report, by the sequence numbers of Velmora's record list\n"
    "             (rcpdump shows them): 7 or 1-5,9,12-14; all records when left out\n"
    "  -o FOLDER  write the reports into FOLDER (made when missing) instead of the folder\n"
    "             Velmora's export writes into\n"
    "  --pdf      also write each report as PDF beside its .doc, by the office's own export\n"
    "  --         ends the options: a file name after it may begin with '-'\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Each report is named after its own test, YYYYMMDD-HHMMSS-<number>-<number>.doc from the\n"
    "record's date, time and record number; an existing file is never written over: the\n"
    "report then gets -2, -3, ... before its extension. The template is the one Velmora's\n"
    "export uses.\n"
    "\n"
    "stdout lists every written file, one path a line. stderr shows the progress (a bar with\n"
    "the count and the time left on a terminal, else one line per report) and the failures.\n"
    "Ctrl+C (or SIGTERM, or a closed terminal) ends the office, keeps the finished reports and\n"
    "removes the one in progress; a second one removes it and ends the program at once.\n"
    "\n"
    "Exit status:\n"
    "  0    every selected report was written and checked\n"
    "  1    some reports failed (each is named on stderr); the others are kept\n"
    "  2    wrong arguments, an unreadable backup file, no template, a report folder that\n"
    "       cannot be made, no office, or a list of written files that stdout does not take\n"
    "  130  interrupted by Ctrl+C (SIGINT), SIGTERM or SIGHUP\n";

struct Arguments {
    std::string folder;
    bool pdf = false;
    std::string backupFile;
    std::optional<std::string> records;
};

std::optional<Arguments> parseArguments(std::span<const std::string> args) {
    Arguments parsed;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool folderGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--pdf" && !parsed.pdf) {
            parsed.pdf = true;
        } else if (arg == "-o" && !folderGiven && i + 1 < args.size() && !args[i + 1].empty()) {
            folderGiven = true;
            parsed.folder = args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (operands.empty() || operands.size() > 2 || operands[0].empty()) {
        return std::nullopt;
    }
    parsed.backupFile = operands[0];
    if (operands.size() == 2) {
        parsed.records = operands[1];
    }
    return parsed;
}

std::string recordLabel(int number, const TestRecord& record) {
    return "record " + sequenceText(std::to_string(number)) + " (" + testNumberText(record) + ")";
}

}  // namespace

int runRcpreport(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                 const BatchSetting& setting) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        out << (args[0] == "--help" ? usage : versionLine("rcpreport") + "\n");
        return flushStandardOutput(out, err, "rcpreport", "the text") ? batchOk : batchCannotRun;
    }
    if (const auto unknown = firstUnknownOption(args, {"--pdf"}, {"-o"})) {
        err << "rcpreport: unknown option " << *unknown << "\n\n" << usage;
        return batchCannotRun;
    }
    const auto arguments = parseArguments(args);
    if (!arguments) {
        err << "rcpreport: expected a backup file and optionally RECORDS, after the options\n\n"
            << usage;
        return batchCannotRun;
    }

    std::error_code readFailure;
    const auto bytes = readBackupFile(arguments->backupFile, readFailure);
    if (!bytes) {
        err << "rcpreport: " << backupReadFailureText(arguments->backupFile, readFailure) << '\n';
        return batchCannotRun;
    }
    RecordTable table;
    CounterOnlyView view;
    const ScanOutcome scan = scanRecords(*bytes, table, view);
    const int listed = static_cast<int>(scan.listed);
    if (scan.end == ScanOutcome::End::undecodable) {
        err << "rcpreport: the list of " << arguments->backupFile << " ends before record "
            << listed + 1 << ", which cannot be decoded (rcpdump tells why)\n";
    }

    std::vector<int> numbers;
    if (arguments->records) {
        RecordSelection selection = parseRecordSelection(*arguments->records, listed);
        if (!selection.error.empty()) {
            err << "rcpreport: RECORDS: " << selection.error << '\n';
            return batchCannotRun;
        }
        numbers = std::move(selection.numbers);
    } else {
        for (int number = 1; number <= listed; ++number) {
            numbers.push_back(number);
        }
    }
    if (numbers.empty()) {
        err << "rcpreport: " << arguments->backupFile << " holds no test records\n";
        return batchOk;
    }

    std::vector<TestRecord> records;
    for (const int number : numbers) {
        records.push_back(table.row(number - 1));
    }
    const auto label = [&numbers, &records](std::size_t i) {
        return recordLabel(numbers[i], records[i]);
    };
    std::optional<BatchProgress> progress;
    bool listLost = false;
    const ReportBatch batch{
        .templateFile = setting.locations.templateFile,
        .folder = arguments->folder.empty() ? setting.locations.reportFolder : arguments->folder,
        .startOffice = setting.startOffice,
        .pdf = arguments->pdf,
        .goOn =
            [&setting, &listLost] {
                return !listLost &&
                       (setting.interrupted == nullptr || !setting.interrupted->load());
            },
        .filesInProgress = setting.filesInProgress,
        .started =
            [&progress, &err, &setting, &records] {
                progress.emplace(err, static_cast<int>(records.size()), setting.progressBar);
            },
        .written =
            [&](std::size_t i, const std::vector<std::string>& files) {
                // On a terminal the paths would run into the bar: it is drawn again below them.
                progress->clear();
                for (const std::string& file : files) {
                    out << file << '\n';
                }
                // The list of written files is what a script reads: without it the run is lost.
                listLost =
                    !flushStandardOutput(out, err, "rcpreport", "the list of written reports");
                if (!listLost) {
                    progress->advance(label(i));
                }
            },
        .failed =
            [&](std::size_t i, const std::string& failure) {
                progress->tell("rcpreport: " + label(i) + " failed: " + failure);
                progress->advance(label(i));
            },
    };
    const ReportBatchOutcome outcome = writeReports(batch, records);
    if (outcome.end == ReportBatchOutcome::End::notStarted) {
        err << "rcpreport: " << outcome.whyNotStarted << '\n';
        return batchCannotRun;
    }
    if (listLost) {
        return batchCannotRun;
    }
    progress->finish();
    if (outcome.end == ReportBatchOutcome::End::stopped) {
        err << "rcpreport: interrupted; " << outcome.written << " finished report"
            << (outcome.written == 1 ? " is" : "s are") << " kept\n";
        return batchInterrupted;
    }
    if (outcome.failed > 0) {
        err << "rcpreport: " << outcome.failed << " of " << records.size() << " reports failed\n";
        return batchSomeFailed;
    }
    return batchOk;
}

}  // namespace velmora
